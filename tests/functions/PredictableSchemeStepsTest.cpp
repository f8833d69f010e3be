// The shortcuts of the predictable scheme's shared steps must decide exactly
// as the plain arithmetic they replace.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "travik/functions/PredictableAcceleration.h"
#include "travik/functions/PredictableSchemePrivate.h"

namespace travik {
namespace {

float fromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The division-free test against the division, over edge values and over
// quotients that land on, just beside and between the floats around bound
// (where rounding decides).
TEST(PredictableSchemeStepsTest, FloatQuotientTestDecidesAsTheDivision) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> bounds = {0.2f, 1.0f, 0.5f, 3.0f, 1e-3f, FLT_MIN, fromBits(1),
                                       fromBits(0x00400001), FLT_MAX, 0.0f, -0.2f, inf, nan};
    std::vector<float> specials = {0.0f, -0.0f, 1.0f, -1.0f, FLT_MIN, FLT_MAX, -FLT_MAX,
                                   fromBits(1), 1e-30f, 1e30f, inf, -inf, nan};
    uint64_t state = 0x2545f4914f6cdd1dULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    long checked = 0;
    for (float bound : bounds) {
        const detail::QuotientTest<float> test(bound);
        auto expectSame = [&](float numerator, float denominator) {
            ASSERT_EQ(test.atLeast(numerator, denominator), numerator / denominator >= bound)
                << numerator << " / " << denominator << " >= " << bound;
            ++checked;
        };
        for (float n : specials)
            for (float d : specials) expectSame(n, d);
        if (!(bound > 0 && bound <= FLT_MAX)) continue;
        for (int i = 0; i < 200000; ++i) {
            // A denominator anywhere in the positive range, and a numerator
            // near bound * denominator, a few floats either side.
            const float d = fromBits(static_cast<uint32_t>(next() % 0x7f800000u));
            const float target = static_cast<float>(static_cast<double>(bound) * d);
            if (!std::isfinite(target) || target == 0) continue;
            uint32_t bits;
            std::memcpy(&bits, &target, sizeof(bits));
            const int offset = static_cast<int>(next() % 9) - 4;
            const float n = fromBits(bits + offset);
            expectSame(n, d);
            expectSame(n, -d);
        }
        // Exact ties: numerator = denominator x the midpoint below bound,
        // with a denominator that is a power of two (so the product is a float).
        uint32_t boundBits;
        std::memcpy(&boundBits, &bound, sizeof(boundBits));
        const double midpoint = (static_cast<double>(fromBits(boundBits - 1)) + bound) * 0.5;
        for (int e = -20; e <= 20; ++e) {
            const float d = std::ldexp(1.0f, e);
            const double product = midpoint * d;
            const float n = static_cast<float>(product);
            if (static_cast<double>(n) == product) expectSame(n, d);
        }
    }
    EXPECT_GT(checked, 1000000);
}

// The direction cache returns what the computation returns, inside and
// beyond its reach.
TEST(PredictableSchemeStepsTest, CachedDirectionsEqualComputedOnes) {
    for (int dx = -70; dx <= 70; ++dx)
        for (int dy = -70; dy <= 70; ++dy) {
            ASSERT_EQ(GetDirection(dx, dy), DoGetDirection(dx, dy)) << dx << ", " << dy;
            ASSERT_EQ(GetDirection(dx, dy), DoGetDirection(dx, dy)) << "cached " << dx << ", " << dy;
        }
}

// Trackers saturate at the int limits whether or not the fast sum wraps:
// the second event overflows both axes of every older tracker.
TEST(PredictableSchemeStepsTest, TrackerSumsSaturateAtTheIntLimits) {
    _DeviceVelocityRec velocity;
    InitVelocityData(&velocity);
    ProcessVelocityData2D(&velocity, INT_MAX - 5, -(INT_MAX - 5), 0);  // newest: tracker 1
    ProcessVelocityData2D(&velocity, 10, -10, 1);                       // newest: tracker 2
    ProcessVelocityData2D(&velocity, INT_MIN, 3, 2);                    // newest: tracker 3
    const TrackerRec* trackers = velocity.trackers;
    EXPECT_EQ(trackers[0].dx, INT_MAX + INT_MIN);  // saturated at INT_MAX, then INT_MIN added
    EXPECT_EQ(trackers[0].dy, INT_MIN + 3);        // saturated at INT_MIN, then 3 added
    EXPECT_EQ(trackers[15].dx, -1);
    EXPECT_EQ(trackers[1].dx, INT_MIN + 10);
    EXPECT_EQ(trackers[1].dy, -7);
    EXPECT_EQ(trackers[2].dx, INT_MIN);
    EXPECT_EQ(trackers[2].dy, 3);
    EXPECT_EQ(trackers[3].dx, 0);
    FreeVelocityData(&velocity);
}

}  // namespace
}  // namespace travik
