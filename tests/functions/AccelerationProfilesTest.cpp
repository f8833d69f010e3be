// The acceleration profiles and their S-curve, checked against the curves
// written out in double precision, at velocities on both sides of every
// breakpoint.

#include "travik/functions/AccelerationProfiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace travik;

namespace {

const double kPi = 3.14159265358979323846;

// The S-curve in plain double precision.
double s(double x) {
    const double y = 2 * x - 1;
    return (y * std::sqrt(1 - y * y) + std::asin(y)) / kPi + 0.5;
}

struct ProfileCase {
    const char* name;
    AccelerationProfileFunction profile;
    float v;
    float threshold;
    float acceleration;
    float minimumAcceleration;
    double expected;
};

// Float arithmetic and the float-rounded constants keep the profiles within a
// few float steps of the double-precision curves.
void expectProfile(const ProfileCase& c) {
    _DeviceVelocityRec record{};
    record.minimumAcceleration = c.minimumAcceleration;
    const float result = c.profile(nullptr, &record, c.v, c.threshold, c.acceleration);
    EXPECT_NEAR(result, c.expected, 2e-6 * std::fabs(c.expected) + 1e-6)
        << c.name << " v=" << c.v << " th=" << c.threshold << " a=" << c.acceleration
        << " ma=" << c.minimumAcceleration;
}

}  // namespace

TEST(AccelerationProfilesTest, SCurveRisesSymmetricallyFromZeroToOne) {
    EXPECT_EQ(SCurve(0.0f), 0.0f);
    EXPECT_EQ(SCurve(0.5f), 0.5f);
    EXPECT_EQ(SCurve(1.0f), 1.0f);
    EXPECT_NEAR(SCurve(0.25f), 0.1955, 1e-4);
    EXPECT_NEAR(SCurve(0.75f), 0.8045, 1e-4);
    for (float x = 0.0f; x <= 1.0f; x += 0.0625f) {
        EXPECT_NEAR(SCurve(x), s(x), 1e-6) << x;
        EXPECT_NEAR(SCurve(x) + SCurve(1.0f - x), 1.0, 1e-6) << x;
    }
    EXPECT_TRUE(std::isnan(SCurve(1.5f)));
}

TEST(AccelerationProfilesTest, ClassicWithServerDefaults) {
    // Acceleration 2 above 4: 1 up to v = 4, then along the S-curve up to 2
    // at v = 8.
    const float expected[][2] = {{1.0f, 1.0f}, {4.0f, 1.0f}, {5.0f, 1.6575f}, {6.0f, 1.8045f},
                                 {8.0f, 2.0f}, {40.0f, 2.0f}};
    for (const auto& point : expected)
        EXPECT_NEAR(ClassicProfile(nullptr, nullptr, point[0], 4.0f, 2.0f), point[1], 1e-4)
            << point[0];
}

TEST(AccelerationProfilesTest, EveryProfileOnBothSidesOfItsBreakpoints) {
    const ProfileCase cases[] = {
        {"none", NoProfile, 0.0f, 4.0f, 2.0f, 1.0f, 1.0},
        {"none", NoProfile, 100.0f, 4.0f, 2.0f, 1.0f, 1.0},

        {"linear", LinearProfile, 3.0f, 4.0f, 2.0f, 1.0f, 6.0},
        {"linear", LinearProfile, 0.5f, 0.0f, 3.0f, 1.0f, 1.5},

        {"polynomial", PolynomialAccelerationProfile, 0.25f, 4.0f, 2.0f, 1.0f, 0.5},
        {"polynomial", PolynomialAccelerationProfile, 4.0f, 4.0f, 2.0f, 1.0f, 2.0},
        {"polynomial", PolynomialAccelerationProfile, 9.0f, 4.0f, 2.0f, 1.0f, 3.0},
        {"polynomial", PolynomialAccelerationProfile, 5.0f, 4.0f, 3.0f, 1.0f, 5.0},
        {"polynomial", PolynomialAccelerationProfile, 7.0f, 4.0f, 1.0f, 1.0f, 1.0},
        {"polynomial", PolynomialAccelerationProfile, 4.0f, 4.0f, 0.0f, 1.0f, 0.5},

        // Classic is simple-smooth above a threshold of 0, polynomial at or below.
        {"classic", ClassicProfile, 0.5f, 4.0f, 2.0f, 1.0f, 2 * s(0.75) - 1},
        {"classic", ClassicProfile, 7.0f, 4.0f, 2.0f, 1.0f, 1 + s(0.875)},
        {"classic", ClassicProfile, 9.0f, 0.0f, 2.0f, 1.0f, 3.0},
        {"classic", ClassicProfile, 9.0f, -1.0f, 2.0f, 1.0f, 3.0},
        {"classic", ClassicProfile, 0.25f, 0.0f, 2.0f, 1.0f, 0.5},

        // Below v = 1 the S-curve from 0; 1 up to t = max(1, th); S-curve up
        // to q = v / t = a; a beyond.
        {"simple", SimpleSmoothProfile, 0.0f, 4.0f, 2.0f, 1.0f, 0.0},
        {"simple", SimpleSmoothProfile, 0.99f, 4.0f, 2.0f, 1.0f, 2 * s(0.995) - 1},
        {"simple", SimpleSmoothProfile, 1.0f, 4.0f, 2.0f, 1.0f, 1.0},
        {"simple", SimpleSmoothProfile, 4.0f, 4.0f, 3.0f, 1.0f, 1.0},
        {"simple", SimpleSmoothProfile, 4.5f, 4.0f, 3.0f, 1.0f, 2 * s(1.125 / 3) + 1},
        {"simple", SimpleSmoothProfile, 10.0f, 4.0f, 3.0f, 1.0f, 2 * s(2.5 / 3) + 1},
        {"simple", SimpleSmoothProfile, 11.9f, 4.0f, 3.0f, 1.0f, 2 * s(2.975 / 3) + 1},
        {"simple", SimpleSmoothProfile, 12.0f, 4.0f, 3.0f, 1.0f, 3.0},
        {"simple", SimpleSmoothProfile, 13.0f, 4.0f, 3.0f, 1.0f, 3.0},
        // A threshold below 1 acts as 1.
        {"simple", SimpleSmoothProfile, 1.5f, 0.5f, 2.0f, 1.0f, s(0.75) + 1},
        {"simple", SimpleSmoothProfile, 1.0f, 0.5f, 2.0f, 1.0f, 1.0},

        // ma up to the threshold, then ma * (1 + (a - 1) / 10)^(v - th).
        {"power", PowerProfile, 3.0f, 4.0f, 2.0f, 1.0f, 1.0},
        {"power", PowerProfile, 4.0f, 4.0f, 2.0f, 1.0f, 1.0},
        {"power", PowerProfile, 2.0f, 4.0f, 2.0f, 1.5f, 1.5},
        {"power", PowerProfile, 4.5f, 4.0f, 2.0f, 1.0f, std::pow(1.1, 0.5)},
        {"power", PowerProfile, 6.0f, 4.0f, 2.0f, 1.5f, 1.21 * 1.5},
        {"power", PowerProfile, 14.0f, 4.0f, 2.0f, 1.0f, std::pow(1.1, 10)},
        {"power", PowerProfile, 5.0f, 4.0f, 3.0f, 1.0f, 1.2},

        // 1 for a <= 1; else with n = (v - th) (a - 1) / 2: ma below n = 0,
        // 2 s(n / 4) + ma up to n = 2, then the line (n - 2) 2 / pi + 1 + ma.
        {"smoothlinear", SmoothLinearProfile, 10.0f, 4.0f, 1.0f, 0.5f, 1.0},
        {"smoothlinear", SmoothLinearProfile, 10.0f, 4.0f, 0.5f, 0.5f, 1.0},
        {"smoothlinear", SmoothLinearProfile, 3.0f, 4.0f, 3.0f, 1.0f, 1.0},
        {"smoothlinear", SmoothLinearProfile, 3.0f, 4.0f, 3.0f, 0.5f, 0.5},
        {"smoothlinear", SmoothLinearProfile, 4.0f, 4.0f, 3.0f, 0.5f, 0.5},
        {"smoothlinear", SmoothLinearProfile, 5.0f, 4.0f, 3.0f, 1.0f, 2 * s(0.25) + 1},
        {"smoothlinear", SmoothLinearProfile, 5.99f, 4.0f, 3.0f, 1.0f, 2 * s(1.99 / 4) + 1},
        {"smoothlinear", SmoothLinearProfile, 6.0f, 4.0f, 3.0f, 1.0f, 2.0},
        {"smoothlinear", SmoothLinearProfile, 8.0f, 4.0f, 3.0f, 1.0f, 4 / kPi + 2},
        {"smoothlinear", SmoothLinearProfile, 8.0f, 4.0f, 2.0f, 0.5f, 1.5},

        // From ma at 0 along the S-curve to a at the threshold; a from there
        // on, and always a without threshold.
        {"smoothlimited", SmoothLimitedProfile, 0.0f, 4.0f, 2.0f, 1.0f, 1.0},
        {"smoothlimited", SmoothLimitedProfile, 2.0f, 4.0f, 2.0f, 1.0f, 1.5},
        {"smoothlimited", SmoothLimitedProfile, 3.0f, 4.0f, 2.0f, 1.0f, s(0.75) + 1},
        {"smoothlimited", SmoothLimitedProfile, 1.0f, 4.0f, 2.0f, 0.5f, 1.5 * s(0.25) + 0.5},
        {"smoothlimited", SmoothLimitedProfile, 4.0f, 4.0f, 2.0f, 1.0f, 2.0},
        {"smoothlimited", SmoothLimitedProfile, 10.0f, 4.0f, 2.0f, 1.0f, 2.0},
        {"smoothlimited", SmoothLimitedProfile, 0.0f, 0.0f, 2.0f, 1.0f, 2.0},
    };
    for (const ProfileCase& c : cases) expectProfile(c);
}
