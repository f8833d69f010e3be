// The predictable scheme: velocity estimate, direction masks, profile
// selection and the scheme routine, driven on emulated devices.

#include "travik/functions/PredictableAcceleration.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "travik/functions/AccelerationProfiles.h"

using namespace travik;

namespace {

struct DeviceDeleter {
    void operator()(_DeviceIntRec* device) const { destroyDevice(device); }
};
using Device = std::unique_ptr<_DeviceIntRec, DeviceDeleter>;

// A predictable device with the server's defaults unless told otherwise.
Device makeDevice(int profile = 0, float ca = 1.0f, int num = 2, int den = 1, int thr = 4) {
    return Device(createDevice(num, den, thr, 1, profile, 10.0f, ca, 1.0f));
}

_DeviceVelocityRec& velocityOf(const Device& device) {
    _DeviceVelocityRec* velocity = GetDevicePredictableAccelData(device.get());
    EXPECT_NE(velocity, nullptr);
    return *velocity;
}

// One event through the scheme routine with both axes.
void feed(const Device& device, int* dx, int* dy, int ms) {
    int values[2] = {*dx, *dy};
    acceleratePointerPredictable(device.get(), 0, 2, values, ms);
    *dx = values[0];
    *dy = values[1];
}

int feedX(const Device& device, int dx, int ms) {
    int dy = 0;
    feed(device, &dx, &dy, ms);
    return dx;
}

// The stroke of a mouse speeding up: x counts every 8 ms from 0 ms, with
// the velocity estimates, outputs and x remainders it must give under the
// server's defaults (the fifth count is softened to 7.5 because 8 exceeds 4).
const int kStrokeCounts[] = {1, 1, 2, 4, 8, 8, 8};
const float kStrokeVelocities[] = {0.0f, 1.25f, 1.875f, 35.0f / 12, 70.0f / 12, 6.875f, 7.5f};
const int kStrokeOutputs[] = {1, 1, 2, 4, 11, 15, 16};
const int kStrokeLength = 7;

}  // namespace

TEST(PredictableAccelerationTest, StrokeGivesTheKnownVelocitiesOutputsAndRemainders) {
    Device device = makeDevice();
    _DeviceVelocityRec& velocity = velocityOf(device);
    const float remainders[] = {0, 0, 0, 0, 0.2745f, 0.0780f, -0.3549f};
    for (int i = 0; i < kStrokeLength; ++i) {
        EXPECT_EQ(feedX(device, kStrokeCounts[i], 8 * i), kStrokeOutputs[i]) << "event " << i;
        EXPECT_FLOAT_EQ(velocity.velocity, kStrokeVelocities[i]) << "event " << i;
        EXPECT_NEAR(device->xRemainder, remainders[i], 1e-4) << "event " << i;
        EXPECT_EQ(device->yRemainder, 0.0f);
        EXPECT_EQ(velocity.lastDx, kStrokeCounts[i]);
    }
}

TEST(PredictableAccelerationTest, StrokeIsSymmetricOnEveryAxisAndDirection) {
    // (x sign, y sign) per stroke: the same speeds must give the same
    // magnitudes whatever the axis and the direction.
    const int axes[][2] = {{-1, 0}, {0, 1}, {0, -1}};
    for (const auto& axis : axes) {
        Device device = makeDevice();
        for (int i = 0; i < kStrokeLength; ++i) {
            int dx = axis[0] * kStrokeCounts[i];
            int dy = axis[1] * kStrokeCounts[i];
            feed(device, &dx, &dy, 8 * i);
            EXPECT_EQ(dx, axis[0] * kStrokeOutputs[i]) << axis[0] << "," << axis[1] << " #" << i;
            EXPECT_EQ(dy, axis[1] * kStrokeOutputs[i]) << axis[0] << "," << axis[1] << " #" << i;
        }
    }
}

TEST(PredictableAccelerationTest, VelocityDoesNotDependOnTheClockOrigin) {
    // Ages are taken modulo 2^32, so a stroke across the wrap of a 32-bit
    // millisecond clock (and one at negative times) estimates as at 0 ms.
    const int bases[] = {0, 1000, -100, INT_MAX - 20, INT_MIN};
    for (int base : bases) {
        Device device = makeDevice();
        for (int i = 0; i < kStrokeLength; ++i) {
            const int ms = static_cast<int>(static_cast<uint32_t>(base) + 8u * i);
            EXPECT_EQ(feedX(device, kStrokeCounts[i], ms), kStrokeOutputs[i])
                << "base " << base << " event " << i;
            EXPECT_FLOAT_EQ(velocityOf(device).velocity, kStrokeVelocities[i]) << base;
        }
    }
}

TEST(PredictableAccelerationTest, SofteningAndAveragingShapeTheFactor) {
    // Without softening the fifth count stays 8: round(8 * 1.5033) = 12.
    Device unsoftened = makeDevice();
    velocityOf(unsoftened).softening = 0;
    // Without averaging the factor is the profile's at 5.833 alone, ~1.7812:
    // round(7.5 * 1.7812) = 13.
    Device unaveraged = makeDevice();
    velocityOf(unaveraged).averaging = false;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(feedX(unsoftened, kStrokeCounts[i], 8 * i), kStrokeOutputs[i]);
        EXPECT_EQ(feedX(unaveraged, kStrokeCounts[i], 8 * i), kStrokeOutputs[i]);
    }
    EXPECT_EQ(feedX(unsoftened, 8, 32), 12);
    EXPECT_EQ(feedX(unaveraged, 8, 32), 13);
}

TEST(PredictableAccelerationTest, ConstantAccelerationScalesWithRemainders) {
    // Half a count rounds to even (0) and is carried: 0, 1, 0, 1 ...
    Device device = makeDevice(0, 0.5f);
    const int expected[] = {0, 1, 0, 1, 0, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(feedX(device, 1, 100 * i), expected[i]) << i;
}

TEST(PredictableAccelerationTest, ProfileNoneLeavesCountsAloneUnlessScaled) {
    Device unscaled = makeDevice(-1, 1.0f);
    for (int i = 0; i < kStrokeLength; ++i)
        EXPECT_EQ(feedX(unscaled, kStrokeCounts[i], 8 * i), kStrokeCounts[i]);
    // Returned before the estimate: no tracker was touched.
    const _DeviceVelocityRec& untouched = velocityOf(unscaled);
    EXPECT_EQ(untouched.currentTracker, 0);
    EXPECT_EQ(untouched.trackers[0].dx, 0);
    EXPECT_EQ(untouched.lastDx, 0);

    Device halved = makeDevice(-1, 0.5f);
    const int expected[] = {2, 1, 2, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(feedX(halved, 3, 8 * i), expected[i]) << i;
    EXPECT_EQ(velocityOf(halved).currentTracker, 4);
}

TEST(PredictableAccelerationTest, AxisSlotsFollowFirstAndCount) {
    // y alone (first 1, one value) accelerates exactly as y of a pair.
    Device yOnly = makeDevice();
    for (int i = 0; i < kStrokeLength; ++i) {
        int value = kStrokeCounts[i];
        acceleratePointerPredictable(yOnly.get(), 1, 1, &value, 8 * i);
        EXPECT_EQ(value, kStrokeOutputs[i]) << i;
    }
    // x alone (first 0, one value): the slot after it is not touched.
    Device xOnly = makeDevice();
    for (int i = 0; i < kStrokeLength; ++i) {
        int values[2] = {kStrokeCounts[i], 12345};
        acceleratePointerPredictable(xOnly.get(), 0, 1, values, 8 * i);
        EXPECT_EQ(values[0], kStrokeOutputs[i]) << i;
        EXPECT_EQ(values[1], 12345);
    }
    // No x or y among the values: nothing changes but the last counts.
    _DeviceVelocityRec& velocity = velocityOf(xOnly);
    int values[2] = {8, 8};
    acceleratePointerPredictable(xOnly.get(), 2, 2, values, 64);
    EXPECT_EQ(values[0], 8);
    EXPECT_EQ(values[1], 8);
    EXPECT_EQ(velocity.lastDx, 0);
    EXPECT_EQ(velocity.currentTracker, kStrokeLength);
    // No motion: the last counts are cleared, the trackers left alone.
    velocity.lastDx = 5;
    int none[2] = {0, 0};
    acceleratePointerPredictable(xOnly.get(), 0, 2, none, 72);
    EXPECT_EQ(velocity.lastDx, 0);
    EXPECT_EQ(velocity.currentTracker, kStrokeLength);
}

TEST(PredictableAccelerationTest, AccelerationOffKeepsCountsButTracksVelocity) {
    // num 0, den 0 (an undefined factor) and a missing control record.
    const int controls[][2] = {{0, 1}, {2, 0}, {0, 0}};
    for (const auto& control : controls) {
        Device device = makeDevice(0, 1.0f, control[0], control[1]);
        for (int i = 0; i < kStrokeLength; ++i)
            EXPECT_EQ(feedX(device, kStrokeCounts[i], 8 * i), kStrokeCounts[i]) << control[1];
        EXPECT_FLOAT_EQ(velocityOf(device).velocity, 7.5f);
        EXPECT_EQ(velocityOf(device).lastDx, 8);
    }
    Device device = makeDevice();
    delete device->control;
    device->control = nullptr;
    EXPECT_EQ(feedX(device, 8, 0), 8);
    EXPECT_EQ(feedX(device, 8, 8), 8);
}

TEST(PredictableAccelerationTest, AbsurdValuesSaturateInsteadOfOverflowing) {
    // Huge factors clamp at the int range; a NaN factor gives 0 counts; the
    // remainder is dropped, so the next ordinary event is ordinary again.
    Device huge = makeDevice(0, 1.0f, INT_MAX, 1, 0);
    EXPECT_EQ(feedX(huge, 3, 0), 3);  // first event: velocity 0, factor 1
    EXPECT_EQ(feedX(huge, 100, 8), INT_MAX);
    EXPECT_EQ(feedX(huge, -100, 16), INT_MIN);
    EXPECT_EQ(huge->xRemainder, 0.0f);

    Device notANumber(createDevice(2, 1, 4, 1, 0, 10.0f, std::nanf(""), 1.0f));
    EXPECT_EQ(feedX(notANumber, 5, 0), 0);
    EXPECT_EQ(notANumber->xRemainder, 0.0f);

    // Counts at the ends of the int range: trackers saturate.
    Device extreme = makeDevice();
    int dx = INT_MAX;
    int dy = INT_MIN;
    feed(extreme, &dx, &dy, 0);
    dx = INT_MAX;
    dy = INT_MIN;
    feed(extreme, &dx, &dy, 8);
    EXPECT_EQ(dx, INT_MAX);
    EXPECT_EQ(dy, INT_MIN);
    // Tracker 0 summed both events: clamped, not wrapped.
    EXPECT_EQ(velocityOf(extreme).trackers[0].dx, INT_MAX);
    EXPECT_EQ(velocityOf(extreme).trackers[0].dy, INT_MIN);
}

TEST(PredictableAccelerationTest, EstimateIgnoresOldAndOutOfOrderTrackers) {
    // One count at 0 ms, another after the gap: 300 ms or more (and a time
    // before the tracker's start) gives velocity 0.
    const struct {
        int gapMs;
        float velocity;
    } cases[] = {{8, 1.25f}, {299, 10.0f / 299}, {300, 0.0f}, {1000, 0.0f}, {-5, 0.0f}};
    for (const auto& c : cases) {
        _DeviceVelocityRec record;
        InitVelocityData(&record);
        EXPECT_TRUE(ProcessVelocityData2D(&record, 1, 0, 0));
        EXPECT_EQ(ProcessVelocityData2D(&record, 1, 0, c.gapMs), c.velocity == 0) << c.gapMs;
        EXPECT_FLOAT_EQ(record.velocity, c.velocity) << c.gapMs;
        EXPECT_FLOAT_EQ(record.lastVelocity, 0.0f);
        FreeVelocityData(&record);
    }
}

TEST(PredictableAccelerationTest, EstimateStopsAtAChangeOfDirectionOrSpeed) {
    // 1 count right, then left: the oldest tracker, started by the motion to
    // the right, is not used (3.125); all to the left it is (2.5).
    const int firstCounts[] = {1, -1};
    const float expected[] = {3.125f, 2.5f};
    for (int i = 0; i < 2; ++i) {
        _DeviceVelocityRec record;
        InitVelocityData(&record);
        ProcessVelocityData2D(&record, firstCounts[i], 0, 0);
        ProcessVelocityData2D(&record, -1, 0, 8);
        ProcessVelocityData2D(&record, -1, 0, 16);
        ProcessVelocityData2D(&record, -4, 0, 24);
        EXPECT_FLOAT_EQ(record.velocity, expected[i]) << firstCounts[i];
        FreeVelocityData(&record);
    }

    // At the fifth event of the stroke, the tracker of 32 ms ago (4.6875)
    // differs too much from the initial 7.5: 5.833. With a wide tolerance
    // it is taken.
    const float tolerances[] = {1.0f, 100.0f};
    const float fifth[] = {70.0f / 12, 4.6875f};
    for (int i = 0; i < 2; ++i) {
        _DeviceVelocityRec record;
        InitVelocityData(&record);
        record.maxDifference = tolerances[i];
        for (int n = 0; n < 5; ++n) ProcessVelocityData2D(&record, kStrokeCounts[n], 0, 8 * n);
        EXPECT_FLOAT_EQ(record.velocity, fifth[i]) << tolerances[i];
        FreeVelocityData(&record);
    }
}

TEST(PredictableAccelerationTest, TrackerRingSize) {
    _DeviceVelocityRec record;
    InitVelocityData(&record);
    EXPECT_EQ(record.trackerCount, 16);
    ASSERT_NE(record.trackers, nullptr);

    const TrackerRec* before = record.trackers;
    InitTrackers(&record, 0);
    InitTrackers(&record, -3);
    EXPECT_EQ(record.trackers, before);
    EXPECT_EQ(record.trackerCount, 16);

    // A ring of one tracker has nothing to compare with.
    InitTrackers(&record, 1);
    EXPECT_EQ(record.trackerCount, 1);
    EXPECT_TRUE(ProcessVelocityData2D(&record, 5, 0, 0));
    EXPECT_TRUE(ProcessVelocityData2D(&record, 5, 0, 8));
    EXPECT_EQ(record.velocity, 0.0f);

    // A ring of two sees one tracker back.
    InitTrackers(&record, 2);
    EXPECT_EQ(record.trackers[0].dx, 0);
    EXPECT_EQ(record.trackers[1].time, 0);
    ProcessVelocityData2D(&record, 1, 0, 0);
    EXPECT_FALSE(ProcessVelocityData2D(&record, 4, 0, 8));
    EXPECT_FLOAT_EQ(record.velocity, 5.0f);

    FreeVelocityData(&record);
    EXPECT_EQ(record.trackers, nullptr);
    EXPECT_EQ(record.profile, nullptr);
    EXPECT_EQ(record.profileNumber, -100);
}

TEST(PredictableAccelerationTest, ProfilesAreSelectedByNumber) {
    const struct {
        int number;
        AccelerationProfileFunction profile;
    } selectable[] = {{-1, NoProfile},
                      {0, ClassicProfile},
                      {2, PolynomialAccelerationProfile},
                      {3, SmoothLinearProfile},
                      {4, SimpleSmoothProfile},
                      {5, PowerProfile},
                      {6, LinearProfile},
                      {7, SmoothLimitedProfile},
                      {-100, nullptr}};
    _DeviceVelocityRec record;
    InitVelocityData(&record);
    EXPECT_EQ(record.profile, ClassicProfile);
    EXPECT_EQ(record.profileNumber, 0);
    for (const auto& entry : selectable) {
        record.profileData = std::malloc(16);  // released by every change
        EXPECT_TRUE(SetAccelerationProfile(&record, entry.number)) << entry.number;
        EXPECT_EQ(record.profile, entry.profile) << entry.number;
        EXPECT_EQ(record.profileNumber, entry.number);
        EXPECT_EQ(record.profileData, nullptr);
    }

    // Unknown numbers, and 1 without a device-specific profile, change nothing.
    SetAccelerationProfile(&record, 5);
    for (int number : {1, 8, -2, -101, 100}) {
        EXPECT_FALSE(SetAccelerationProfile(&record, number)) << number;
        EXPECT_EQ(record.profile, PowerProfile);
        EXPECT_EQ(record.profileNumber, 5);
    }

    SetDeviceSpecificAccelerationProfile(&record, LinearProfile);
    EXPECT_EQ(record.profileNumber, 5);  // stored, not selected
    EXPECT_TRUE(SetAccelerationProfile(&record, 1));
    EXPECT_EQ(record.profile, LinearProfile);
    EXPECT_EQ(record.profileNumber, 1);
    SetDeviceSpecificAccelerationProfile(nullptr, LinearProfile);  // ignored
    FreeVelocityData(&record);
}

TEST(PredictableAccelerationTest, BasicAccelerationIsBoundedBelow) {
    _DeviceVelocityRec record;
    InitVelocityData(&record);
    // Classic below v = 1 falls under 1: raised to the minimum.
    EXPECT_EQ(BasicComputeAcceleration(nullptr, &record, 0.5f, 4.0f, 2.0f), 1.0f);
    record.minimumAcceleration = 0.5f;
    EXPECT_NEAR(BasicComputeAcceleration(nullptr, &record, 0.5f, 4.0f, 2.0f), 0.609, 1e-3);
    EXPECT_EQ(BasicComputeAcceleration(nullptr, &record, 0.1f, 4.0f, 2.0f), 0.5f);
    EXPECT_NEAR(BasicComputeAcceleration(nullptr, &record, 5.0f, 4.0f, 2.0f), 1.6575, 1e-4);
    // Without a profile the factor is 1.
    SetAccelerationProfile(&record, -100);
    EXPECT_EQ(BasicComputeAcceleration(nullptr, &record, 5.0f, 4.0f, 2.0f), 1.0f);
    FreeVelocityData(&record);
}

TEST(PredictableAccelerationTest, DirectionMasks) {
    const struct {
        int dx;
        int dy;
        int mask;
    } cases[] = {
        {0, 0, 0xff},    {1, 0, 0x0e},    {-1, 0, 0xe0},   {0, 1, 0x38},   {0, -1, 0x83},
        {0, -5, 0x83},   {1, 1, 0x1c},    {1, -1, 0x07},   {-1, -1, 0xc1}, {-1, 1, 0x70},
        {-1, -40, 0xc1}, {5, 0, 0x04},    {-5, 0, 0x40},   {0, 5, 0x10},   {5, 5, 0x08},
        {-5, -5, 0x80},  {5, 2, 0x0c},    {3, -1, 0x06},   {2, -5, 0x03},  {100, 1, 0x04},
        {-7, 3, 0x60},   {INT_MAX, INT_MIN, 0x02},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DoGetDirection(c.dx, c.dy), c.mask) << c.dx << "," << c.dy;
        EXPECT_EQ(GetDirection(c.dx, c.dy), c.mask) << c.dx << "," << c.dy;
    }
}

TEST(PredictableAccelerationTest, DirectionCacheAgreesUnderConcurrentFirstUse) {
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &mismatches] {
            for (int dx = -7; dx <= 7; ++dx)
                for (int dy = -7; dy <= 7; ++dy)
                    if (GetDirection(dx, dy) != DoGetDirection(dx, dy)) ++mismatches[t];
        });
    for (std::thread& thread : threads) thread.join();
    for (int count : mismatches) EXPECT_EQ(count, 0);
}

TEST(PredictableAccelerationTest, CleanupReleasesThePredictableData) {
    Device device = makeDevice();
    ASSERT_NE(GetDevicePredictableAccelData(device.get()), nullptr);
    EXPECT_TRUE(InitializePredictableAccelerationProperties(device.get()));
    AccelerationDefaultCleanup(device.get());
    EXPECT_EQ(device->acceleration->schemeRoutine, nullptr);
    EXPECT_EQ(device->acceleration->schemeData, nullptr);
    EXPECT_EQ(GetDevicePredictableAccelData(device.get()), nullptr);
    EXPECT_FALSE(InitializePredictableAccelerationProperties(device.get()));
    EXPECT_TRUE(DeletePredictableAccelerationProperties(device.get()));
    AccelerationDefaultCleanup(device.get());  // a second time: nothing left to do
    EXPECT_EQ(GetDevicePredictableAccelData(nullptr), nullptr);
}
