// The X server 1.21's routines, driven directly: the worked stroke step by
// step, direction masks, profiles, the empty motion, the lightweight scheme,
// the server's millisecond clock and hostile settings.

#include "travik/functions/Xorg121Acceleration.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "travik/functions/CurrentServerAcceleration.h"
#include "travik/functions/PredictableAcceleration.h"

using namespace travik;

namespace {

using Settings = Xorg121Acceleration::Settings;
const TimeStamp::nanotime kMs = TimeStamp::one_millisecond;
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

double feedX(Xorg121Acceleration& acceleration, double dx, int ms) {
    double dy = 0;
    acceleration.accelerate(&dx, &dy, ms);
    EXPECT_EQ(dy, 0);
    return dx;
}

Settings lightweight(int num, int den, int threshold) {
    Settings settings;
    settings.scheme = 2;
    settings.num = num;
    settings.den = den;
    settings.threshold = threshold;
    return settings;
}

}  // namespace

TEST(Xorg121AccelerationTest, StrokeStepByStep) {
    // x counts 1, 1, 2, 4, 8, 8, 8 every 8 ms with the defaults: velocity,
    // factor, the value softening leaves (8 > 4, then 8 > 7.5 twice) and the
    // output of every event.
    const struct {
        double count, velocity, factor, stored, output;
    } steps[] = {
        {1, 0, 1, 1, 1},
        {1, 1.25, 1, 1, 1},
        {2, 1.875, 1, 2, 2},
        {4, 2.9166666666666665, 1, 4, 4},
        {8, 5.833333333333333, 1.5032669374612315, 7.5, 11.274502030959},
        {8, 6.875, 1.8504318594342113, 7.5, 13.878238945757},
        {8, 7.5, 1.945893763810114, 7.5, 14.594203228576},
    };
    Xorg121Acceleration acceleration{Settings()};
    double lastVelocity = 0;
    for (int i = 0; i < 7; ++i) {
        const double output = feedX(acceleration, steps[i].count, 8 * i);
        const Xorg121VelocityRec& record = acceleration.velocityRecord();
        EXPECT_DOUBLE_EQ(record.velocity, steps[i].velocity) << i;
        EXPECT_EQ(record.lastVelocity, lastVelocity) << i;
        EXPECT_DOUBLE_EQ(acceleration.computeAcceleration(), steps[i].factor) << i;
        EXPECT_EQ(record.lastDx, steps[i].stored) << i;
        EXPECT_NEAR(output, steps[i].output, 1e-12) << i;
        lastVelocity = record.velocity;
    }
    // Cleared, the stroke replays exactly.
    acceleration.clearState();
    EXPECT_EQ(acceleration.velocityRecord().velocity, 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(feedX(acceleration, steps[i].count, 1000 + 8 * i), steps[i].output, 1e-12);
}

TEST(Xorg121AccelerationTest, DirectionMasks) {
    const struct {
        int dx, dy, mask;
    } cases[] = {
        // Upward motion of |dx| <= 1 now takes the angle.
        {0, -2, 0x01}, {0, -5, 0x01}, {1, -2, 0x03}, {1, -5, 0x03}, {-1, -2, 0x81},
        {-1, -5, 0x81}, {1, -20, 0x01},
        // As before.
        {1, 0, 0x0e}, {0, -1, 0x83}, {5, 0, 0x04}, {5, 5, 0x08}, {5, 2, 0x0c}, {3, -1, 0x06},
        {1, 2, 0x18}, {-2, -1, 0xc0}, {0, 0, 0xff}, {-1, 1, 0x70}, {0, 1, 0x38},
        {INT_MIN, INT_MAX, 0x20}, {INT_MAX, 0, 0x04},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Xorg121Acceleration::direction(c.dx, c.dy), c.mask)
            << c.dx << ", " << c.dy;
    // Everywhere else the masks are the older server's.
    for (int dx = -40; dx <= 40; ++dx)
        for (int dy = -40; dy <= 40; ++dy) {
            const bool moved = dx >= -1 && dx <= 1 && dy <= -2;
            EXPECT_EQ(Xorg121Acceleration::direction(dx, dy) != DoGetDirection(dx, dy), moved)
                << dx << ", " << dy;
        }
}

TEST(Xorg121AccelerationTest, ProfilesInDoublePrecision) {
    using P = Xorg121Profiles;
    // a = 2, th = 4, ma = 1 unless stated.
    const struct {
        P::Profile profile;
        double v, a, th, ma, factor;
    } cases[] = {
        {P::Classic, 4, 2, 4, 1, 1},
        {P::Classic, 5, 2, 4, 1, 1.6574811787628536},
        {P::Classic, 6, 2, 4, 1, 1.8044988905221147},
        {P::Classic, 8, 2, 4, 1, 2},
        {P::Classic, 30, 2, 4, 1, 2},
        {P::Classic, 0.5, 2, 4, 1, 0.6089977810442293},
        {P::Classic, 9, 2, 0, 1, 3},  // polynomial: 9^0.5
        {P::Power, 4, 2, 4, 1, 1},
        {P::Power, 5, 2, 4, 1, 1.1},
        {P::Power, 14, 2, 4, 1, 2.5937424601000023},
        {P::Power, 5, 2, 4, 0.5, 0.55},
        {P::SmoothLinear, 6, 2, 4, 1, 1.3910022189557707},
        {P::SmoothLinear, 8, 2, 4, 1, 2},
        {P::SmoothLinear, 12, 2, 4, 1, 3.273239544735163},
        {P::SmoothLinear, 3, 2, 4, 0.5, 0.5},
        {P::SmoothLinear, 12, 1, 4, 1, 1},
        {P::SmoothLimited, 4, 2, 4, 0.5, 2},
        {P::SmoothLimited, 2, 2, 4, 0.5, 1.25},
        {P::SmoothLimited, 2, 3, 0, 1, 3},
        {P::SimpleSmooth, 0, 2, 4, 1, 0},
        {P::Linear, 3, 2, 4, 1, 6},
        {P::None, 100, 2, 4, 1, 1},
        {P::Polynomial, 4, 4, 4, 1, 8},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.profile(c.v, c.th, c.a, c.ma), c.factor) << c.v << " " << c.a;

    const double curve[][2] = {{0, 0}, {0.25, 0.1955011094778853}, {0.5, 0.5},
                               {0.75, 0.8044988905221147}, {1, 1}};
    for (const auto& point : curve) EXPECT_DOUBLE_EQ(P::SCurve(point[0]), point[1]);
    EXPECT_TRUE(std::isnan(P::SCurve(1.5)));

    const struct {
        int number;
        P::Profile profile;
    } numbers[] = {{-1, P::None},        {0, P::Classic},      {1, nullptr},
                   {2, P::Polynomial},   {3, P::SmoothLinear}, {4, P::SimpleSmooth},
                   {5, P::Power},        {6, P::Linear},       {7, P::SmoothLimited},
                   {8, nullptr},         {-100, nullptr}};
    for (const auto& n : numbers) EXPECT_EQ(P::byNumber(n.number), n.profile) << n.number;

    // A refused profile keeps the classic one.
    for (int number : {1, 8, -2}) {
        Settings settings;
        settings.profile = number;
        Xorg121Acceleration acceleration(settings);
        EXPECT_EQ(acceleration.velocityRecord().profile, P::Classic) << number;
        EXPECT_EQ(acceleration.velocityRecord().profileNumber, 0) << number;
    }
}

TEST(Xorg121AccelerationTest, StillMotionAndUnscaledNoneChangeNothing) {
    // (0, 0) never reaches the server's scheme: no tracker, no last value.
    Xorg121Acceleration acceleration{Settings()};
    for (int ms : {0, 8, 16}) feedX(acceleration, 9, ms);
    const Xorg121VelocityRec before = acceleration.velocityRecord();
    double dx = 0, dy = 0;
    acceleration.accelerate(&dx, &dy, 20);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    const Xorg121VelocityRec& after = acceleration.velocityRecord();
    EXPECT_EQ(after.currentTracker, before.currentTracker);
    EXPECT_EQ(after.velocity, before.velocity);
    EXPECT_EQ(after.lastVelocity, before.lastVelocity);
    EXPECT_EQ(after.lastDx, 9);
    // 8 < 9: softened up to 8.5.
    EXPECT_DOUBLE_EQ(feedX(acceleration, 8, 24), 17);

    // Profile none with ca 1 returns the values and tracks nothing.
    Settings none;
    none.profile = -1;
    Xorg121Acceleration still(none);
    EXPECT_EQ(feedX(still, 8, 0), 8);
    EXPECT_EQ(feedX(still, 1.5, 8), 1.5);
    EXPECT_EQ(still.velocityRecord().currentTracker, 0);
    // With ca 0.5 every value is halved, without softening (the factor is 1).
    none.constantAcceleration = 0.5;
    Xorg121Acceleration halved(none);
    EXPECT_EQ(feedX(halved, 1, 0), 0.5);
    EXPECT_EQ(feedX(halved, 8, 8), 4);
    EXPECT_EQ(feedX(halved, 8, 16), 4);
}

TEST(Xorg121AccelerationTest, LightweightScheme) {
    const struct {
        int num, den, threshold;
        std::vector<std::vector<double>> events;  // dx, dy in; dx, dy out
    } cases[] = {
        {3, 1, 2, {{1, 0, 1, 0}, {1, 1, 3, 3}, {2, 0, 6, 0}, {-1, -1, -3, -3}}},
        // No remainder: 7.5 every time.
        {3, 2, 4, {{5, 0, 7.5, 0}, {5, 0, 7.5, 0}, {0, -5, 0, -7.5}}},
        // Without threshold: (dx^2 + dy^2)^((a - 1) / 2) / 2.
        {2, 1, 0,
         {{1, 0, 0.5, 0}, {3, 0, 4.5, 0}, {5, 0, 12.5, 0}, {4, 0, 8, 0}, {9, 0, 40.5, 0},
          {1, 1, M_SQRT1_2, M_SQRT1_2}, {0, 0, 0, 0}}},
        // Real counts: below the threshold untouched; above truncated first;
        // an axis whose count truncates to 0 keeps its value.
        {2, 1, 4, {{1.5, 2.5, 1.5, 2.5}, {4.7, 0, 8, 0}, {0.5, 5, 0.5, 10}}},
        // Acceleration off.
        {0, 1, 4, {{9, 9, 9, 9}}},
        {2, 0, 0, {{9, -3, 9, -3}}},
        // Extremes: in 64 bits and doubles, no overflow.
        {INT_MAX, 1, 1, {{INT_MIN, INT_MIN, -4611686016279904256.0, -4611686016279904256.0}}},
        {2, 1, INT_MIN, {{0, 0, 0, 0}, {1e300, -kInf, 2.0 * INT_MAX, 2.0 * INT_MIN}}},
    };
    for (const auto& c : cases) {
        Xorg121Acceleration acceleration(lightweight(c.num, c.den, c.threshold));
        for (const auto& e : c.events) {
            double dx = e[0], dy = e[1];
            acceleration.accelerate(&dx, &dy, 0);
            EXPECT_DOUBLE_EQ(dx, e[2]) << c.num << "/" << c.den << " " << c.threshold;
            EXPECT_DOUBLE_EQ(dy, e[3]) << c.num << "/" << c.den << " " << c.threshold;
        }
    }
}

TEST(Xorg121AccelerationTest, ServerMilliseconds) {
    const struct {
        TimeStamp::nanotime origin, t;
        int ms;
    } cases[] = {
        {10600000, 11200000, 1},   // different milliseconds 0.6 ms apart
        {10000000, 10999999, 0},   // the same millisecond
        {10999999, 11000000, 1},
        {10600000, 10400000, 0},
        {10600000, 9999999, -1},   // backward
        {-500000, 200000, 1},      // floor below 0
        {0, (4294967296LL + 5) * kMs, 5},   // the 32-bit clock wraps
        {0, 2147483648LL * kMs, INT_MIN},
        {INT64_MIN, INT64_MAX, -140462611},  // ends of the range: wraps, no overflow
        {INT64_MAX, INT64_MIN, 140462611},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Xorg121Acceleration::serverMilliseconds(c.origin, c.t), c.ms)
            << c.origin << " " << c.t;
}

TEST(Xorg121AccelerationTest, TrackerAgesWrapWithTheClock) {
    // A stroke across the wrap of the 32-bit clock gives what it gives from 0.
    const double counts[] = {1, 2, 4, 8, 8, 5, 3};
    Xorg121Acceleration early{Settings()};
    Xorg121Acceleration late{Settings()};
    for (int i = 0; i < 7; ++i) {
        const int ms = static_cast<int>(static_cast<uint32_t>(INT_MAX) - 20u + 8u * i);
        EXPECT_EQ(feedX(late, counts[i], ms), feedX(early, counts[i], 8 * i)) << i;
    }
}

TEST(Xorg121AccelerationTest, FewTrackersMeanNoVelocity) {
    for (int count : {1, 0, -5}) {
        Settings settings;
        settings.trackerCount = count;
        Xorg121Acceleration acceleration(settings);
        EXPECT_EQ(acceleration.velocityRecord().trackerCount, 1);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(feedX(acceleration, 20, 4 * i), 20) << count;
    }
}

TEST(Xorg121AccelerationTest, HostileSettingsAreDefined) {
    // Non-finite settings and counts give non-finite or NaN values, and the
    // direction of a non-finite count is that of its saturated int: no
    // undefined conversion anywhere.
    const struct {
        double cm, ca, ma;
        int num, den, threshold;
        double count;
        double second;  // x output of the second of two equal events 8 ms apart
    } cases[] = {
        {10, kInf, 1, 2, 1, 4, 9, kInf},
        {10, -kInf, 1, 2, 1, 4, 9, -kInf},
        {10, 0, 1, 2, 1, 4, 9, 0},           // ca 0: no motion at all
        {10, 1, 1, 0, 1, 4, 9, 9},           // num 0: unchanged
        {10, 1, 1, 2, 0, 4, 9, 9},           // den 0: unchanged
        {kInf, 1, 1, 2, 1, 4, 9, 16.5},      // infinite velocity: (2 + 1 + 4 * 2) / 6
        {-kInf, 1, 1, 2, 1, 4, 9, 9},        // a negative velocity counts as none
        {10, 1, 1, INT_MAX, 1, 0, 9, kInf},  // 11.25^(2^30): beyond double
        {10, 1, 1, 2, 1, 4, kInf, kInf},
        {10, 1, 1, 2, 1, 4, kNaN, kNaN},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.velocityScaling = c.cm;
        settings.constantAcceleration = c.ca;
        settings.minimumAcceleration = c.ma;
        settings.num = c.num;
        settings.den = c.den;
        settings.threshold = c.threshold;
        Xorg121Acceleration acceleration(settings);
        feedX(acceleration, c.count, 0);
        const double second = feedX(acceleration, c.count, 8);
        if (std::isnan(c.second)) EXPECT_TRUE(std::isnan(second)) << c.cm << " " << c.ca;
        else EXPECT_EQ(second, c.second) << c.cm << " " << c.ca << " " << c.num;
    }
    // Other hostile values: defined, whatever they give.
    for (double ma : {kNaN, -kInf, kInf, -DBL_MAX})
        for (int profile = -1; profile <= 7; ++profile) {
            Settings settings;
            settings.profile = profile;
            settings.minimumAcceleration = ma;
            settings.constantAcceleration = profile == -1 ? 0.5 : 1;
            settings.threshold = INT_MIN;
            Xorg121Acceleration acceleration(settings);
            for (int i = 0; i < 6; ++i) {
                double dx = 30.0 * (i + 1), dy = -DBL_MAX;
                acceleration.accelerate(&dx, &dy, 2 * i);
            }
        }
}

// The deprecated forwarding headers keep every former name usable, as the
// same types, for code not yet moved to the Xorg121 names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST(Xorg121AccelerationTest, TheFormerNamesStillCompile) {
    static_assert(std::is_same<CurrentServerAcceleration, Xorg121Acceleration>::value, "");
    static_assert(std::is_same<CurrentServerVelocityRec, Xorg121VelocityRec>::value, "");
    static_assert(std::is_same<CurrentServerTrackerRec, Xorg121TrackerRec>::value, "");
    static_assert(std::is_same<CurrentServerProfiles, Xorg121Profiles>::value, "");
    CurrentServerAcceleration acceleration{CurrentServerAcceleration::Settings()};
    const CurrentServerVelocityRec& record = acceleration.velocityRecord();
    const CurrentServerTrackerRec& newest = record.trackers[record.currentTracker];
    EXPECT_EQ(newest.time, 0);
    EXPECT_EQ(record.profile, CurrentServerProfiles::Classic);
    EXPECT_EQ(CurrentServerAcceleration::serverMilliseconds(0, 3 * kMs), 3);
}
#pragma GCC diagnostic pop
