// The steps of the libinput filters checked alone (LibinputFilterPrivate.h,
// LibinputTrackersPrivate.h): the speed mapping to the last bit, the compass directions, the
// velocity estimate's branches and the curve rules, against our note's vectors and rules.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "travik/functions/LibinputFilterPrivate.h"
#include "travik/functions/LibinputTrackersPrivate.h"

namespace travik::detail {
namespace {

TEST(LibinputFilterStepsTest, SpeedMapsToTheAdaptiveParametersBitForBit) {
    const struct {
        double speed, threshold, maximum, incline;
    } cases[] = {
        {0.3, 0.00032500000000000004, 2.45, 1.3250000000000002},
        {-0.5, 0.0005250000000000001, 1.25, 0.7250000000000001},
        // The table's other columns, as IEEE double gives them in that order (1.1 - 0.75 is
        // not 0.35).
        {0, 0.0004, 2, 1.1},
        {-1, 0.00065, 0.5, 0.3500000000000001},
        // The threshold's floor of 0.2 units per ms bites above s = 0.8 only.
        {1, 0.0002, 3.5, 1.85},
        {0.9, 0.0002, 3.35, 1.7750000000000001},
    };
    for (const auto& c : cases) {
        const LibinputAdaptiveParameters p = libinputAdaptiveParameters(c.speed);
        EXPECT_EQ(p.thresholdUnitsPerUs, c.threshold) << c.speed;
        EXPECT_EQ(p.maximumFactor, c.maximum) << c.speed;
        EXPECT_EQ(p.incline, c.incline) << c.speed;
    }
    EXPECT_EQ(libinputFlatFactor(-1), 0.005);
    EXPECT_EQ(libinputFlatFactor(-0.999), 0.005);
    EXPECT_EQ(libinputFlatFactor(0.3), 1.3);
    EXPECT_EQ(libinputPointingStickSpeedScale(0), 1.0008753254078329);
    EXPECT_NEAR(libinputPointingStickSpeedScale(-1), 0.0476, 1e-4);
    EXPECT_NEAR(libinputPointingStickSpeedScale(1), 5.0, 0.05);
}

TEST(LibinputFilterStepsTest, Directions) {
    const struct {
        double x, y;
        unsigned mask;
    } cases[] = {
        {20, 0, 0x04}, {-20, 0, 0x40}, {0, 20, 0x10}, {1, 0, 0x0E}, {3, 4, 0x18},
        // Small deltas cover three octants; (0, 0) all eight.
        {1, 1, 0x1C}, {1, -1, 0x07}, {-1, 1, 0x70}, {-1, -1, 0xC1}, {-1, 0, 0xE0},
        {0, 1, 0x38}, {0, -1, 0x83}, {0, 0, 0xFF},
        // 1.99 is still small; 2 is not.
        {1.99, 0, 0x0E}, {2, 0, 0x04}, {0, -20, 0x01}};
    for (const auto& c : cases)
        EXPECT_EQ(libinputDirection(c.x, c.y), c.mask) << c.x << ", " << c.y;
}

// With two entries the velocity is the newest delta over the time since the previous one,
// +1 µs; after more than a second over 1 s + 1 µs; 0 when the clock went backwards.
TEST(LibinputFilterStepsTest, VelocityOfTwoEntries) {
    LibinputTrackers trackers(2);
    // The first report: the "previous" time is 0, so more than 1 s ago from t = 4 s ...
    trackers.feed(20, 0, 4000000);
    EXPECT_EQ(trackers.velocity(4000000), 20 / 1000001.0);
    trackers.feed(3, 4, 4008000);
    EXPECT_EQ(trackers.velocity(4008000), 5 / 8001.0);
    trackers.feed(0, 7, 4008000);  // the same time stamp: over 1 µs
    EXPECT_EQ(trackers.velocity(4008000), 7.0);
    trackers.feed(1, 0, 4007000);  // backwards
    EXPECT_EQ(trackers.velocity(4007000), 0.0);
    // ... but a first report at t <= 1 s is over t + 1.
    LibinputTrackers early(2);
    early.feed(20, 0, 500000);
    EXPECT_EQ(early.velocity(500000), 20 / 500001.0);
    // A pointing stick's divisor is at least 10 ms.
    LibinputTrackers stick(2);
    stick.feed(1, 0, 7000000);
    stick.feed(2, 0, 7002000);
    EXPECT_EQ(stick.velocity(7002000, 10000), 2 / 10000.0);
    EXPECT_EQ(stick.velocity(7002000), 2 / 2001.0);
}

// With more entries the estimate walks back while the direction holds and the velocities stay
// within 1 unit per ms of the first.
TEST(LibinputFilterStepsTest, VelocityWalksBackWhileTheMotionHolds) {
    LibinputTrackers trackers(16);
    for (int i = 0; i < 4; ++i) trackers.feed(8, 0, 3000000 + 8000u * i);
    // Entry 3 back: 24 units since 3000000.
    EXPECT_EQ(trackers.velocity(3024000), 24 / 24001.0);
    // A turn: the newest entry alone, whatever came before.
    trackers.feed(-8, 0, 3032000);
    EXPECT_EQ(trackers.velocity(3032000), 8 / 8001.0);
    // A sudden jump: entries 1 and 2 back are always taken (the second one as the first
    // velocity); entry 3 back, 216 / 24001, differs from 208 / 16001 by more than 1 unit per
    // ms and ends the walk.
    LibinputTrackers jump(16);
    jump.feed(8, 0, 3000000);
    jump.feed(8, 0, 3008000);
    jump.feed(8, 0, 3016000);
    jump.feed(200, 0, 3024000);
    EXPECT_EQ(jump.velocity(3024000), 208 / 16001.0);
    // reset forgets the history: a report is the first one again.
    jump.reset();
    jump.feed(5, 0, 4000000);
    EXPECT_EQ(jump.velocity(4000000), 5 / 1000001.0);
}

TEST(LibinputFilterStepsTest, CurveRules) {
    auto curve = [](std::vector<double> points, double step) {
        LibinputCurve c;
        c.points = points;
        c.stepUnitsPerMs = step;
        return libinputCurveProblem(c);
    };
    EXPECT_EQ(curve({0, 1}, 1), "");
    EXPECT_EQ(curve(std::vector<double>(64, 10000), 10000), "");
    EXPECT_EQ(curve({0}, 1), "1 points, not 2 ... 64");
    EXPECT_EQ(curve(std::vector<double>(65, 1), 1), "65 points, not 2 ... 64");
    EXPECT_EQ(curve({0, 10000.5}, 1), "point 1 = 10000.5 is outside 0 ... 10000");
    EXPECT_EQ(curve({-1, 1}, 1), "point 0 = -1 is outside 0 ... 10000");
    EXPECT_EQ(curve({0, NAN}, 1), "point 1 = nan is outside 0 ... 10000");
    EXPECT_EQ(curve({0, 1}, 0), "step 0 is not above 0 and at most 10000");
    EXPECT_EQ(curve({0, 1}, 10001), "step 10001 is not above 0 and at most 10000");
    EXPECT_EQ(curve({0, 1}, NAN), "step nan is not above 0 and at most 10000");
}

}  // namespace
}  // namespace travik::detail
