// The time-difference helpers at their edges: negative differences, differences beyond the
// 64-bit range, TimeStamp::undef (INT64_MIN) on either side, and the wraps of the 32-bit
// millisecond clocks. Expected values are worked by hand (the wrapped ones with 64-bit integer
// arithmetic modulo 2^32, noted beside them), not with the helpers' own formulas.

#include "travik/foundation/TimeDifferencePrivate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using travik::TimeStamp;
namespace detail = travik::detail;

namespace {

const TimeStamp::nanotime kMax = INT64_MAX;
const TimeStamp::nanotime kUndef = TimeStamp::undef;  // INT64_MIN
const TimeStamp::nanotime kMs = TimeStamp::one_millisecond;

struct Pair {
    TimeStamp::nanotime later, earlier;
};

}  // namespace

TEST(TimeDifferenceTest, NanosecondsAndMicrosecondsSaturate) {
    struct Case {
        Pair pair;
        int64_t ns;  // nanosecondsSaturated
        int64_t us;  // microsecondsTruncated
    };
    const Case cases[] = {
        {{5, 3}, 2, 0},
        {{3, 5}, -2, 0},
        {{1999, 0}, 1999, 1},
        {{0, 1999}, -1999, -1},  // toward zero, not -2
        {{1500000000000001000, 1500000000000000000}, 1000, 1},
        {{kMax, -1}, INT64_MAX, 9223372036854775},        // 2^63 saturates
        {{0, kUndef}, INT64_MAX, 9223372036854775},       // 2^63 saturates
        {{kUndef, 1}, INT64_MIN, -9223372036854775},      // -2^63 - 1 saturates
        {{kUndef, kUndef}, 0, 0},
        {{kMax, kUndef}, INT64_MAX, 9223372036854775},
        {{kUndef, kMax}, INT64_MIN, -9223372036854775},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pair.later << " - " << c.pair.earlier);
        EXPECT_EQ(detail::nanosecondsSaturated(c.pair.later, c.pair.earlier), c.ns);
        EXPECT_EQ(detail::microsecondsTruncated(c.pair.later, c.pair.earlier), c.us);
    }
}

TEST(TimeDifferenceTest, ElapsedSecondsKeepTheNanosecondsOfRealTimeStamps) {
    struct Case {
        Pair pair;
        double seconds;
    };
    const Case cases[] = {
        // Subtracted as doubles, these two would be 0.123456768 (the spacing of doubles near
        // 1.7e18 is 256 ns).
        {{1700000000123456789, 1700000000000000000}, 0.123456789},
        {{0, 2500000000}, -2.5},
        {{kUndef, kUndef}, 0.0},
        // Beyond the 64-bit range, in double: 2^64 ns and 2^63 ns.
        {{kMax, kUndef}, 18446744073.709551616},
        {{0, kUndef}, 9223372036.854775808},
        {{kUndef, 0}, -9223372036.854775808},  // fits: exactly -2^63 ns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pair.later << " - " << c.pair.earlier);
        EXPECT_EQ(detail::elapsedSeconds(c.pair.later, c.pair.earlier), c.seconds);
    }
}

TEST(TimeDifferenceTest, MillisecondClocksWrapAndRoundAsNamed) {
    struct Case {
        Pair pair;
        int truncated;  // millisecondsTruncatedWrapping: the difference, toward zero
        int floored;    // millisecondsFlooredWrapping: the time stamps floored, then subtracted
    };
    const Case cases[] = {
        {{1999999, 0}, 1, 1},
        {{1100000, 900000}, 0, 1},  // 0.2 ms apart, across a tick
        {{900000, 100000}, 0, 0},   // 0.8 ms apart, within one tick
        {{0, 1999999}, -1, -1},
        {{-1, 0}, 0, -1},  // -1 ns lies in millisecond -1
        {{4294967301 * kMs, 0}, 5, 5},              // 2^32 + 5 ms wraps to 5
        {{2147483648 * kMs, 0}, INT_MIN, INT_MIN},  // 2^31 ms
        // The ns difference 2^64 - 1 wraps to -1 ns (0 ms); the floored clocks are
        // 9223372036854 - (-9223372036855) = 18446744073709 ms apart, -140462611 modulo 2^32.
        {{kMax, kUndef}, 0, -140462611},
        {{kUndef, kMax}, 0, 140462611},
        // 2^63 ns wraps to -2^63 ns: -9223372036854 ms, -2077252342 modulo 2^32; the floored
        // clocks are 9223372036855 ms apart, 2077252343 modulo 2^32.
        {{0, kUndef}, -2077252342, 2077252343},
        {{kUndef, 0}, -2077252342, -2077252343},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pair.later << " - " << c.pair.earlier);
        EXPECT_EQ(detail::millisecondsTruncatedWrapping(c.pair.later, c.pair.earlier), c.truncated);
        EXPECT_EQ(detail::millisecondsFlooredWrapping(c.pair.later, c.pair.earlier), c.floored);
    }
}

TEST(TimeDifferenceTest, MillisecondsFlooredAndIntClocks) {
    const struct {
        TimeStamp::nanotime t;
        int64_t ms;
    } floors[] = {{0, 0},   {999999, 0},        {1000000, 1},       {-1, -1},
                  {-1000000, -1}, {-1000001, -2}, {kMax, 9223372036854}, {kUndef, -9223372036855}};
    for (const auto& c : floors) EXPECT_EQ(detail::millisecondsFloored(c.t), c.ms) << c.t;

    const struct {
        int later, earlier, difference;
    } clocks[] = {{10, 3, 7},
                  {3, 10, -7},
                  {INT_MIN + 5, INT_MAX - 4, 10},  // across the wrap
                  {INT_MAX - 4, INT_MIN + 5, -10},
                  {INT_MIN, INT_MAX, 1},
                  {INT_MAX, INT_MIN, -1}};
    for (const auto& c : clocks) {
        EXPECT_EQ(detail::millisecondClockDifference(c.later, c.earlier), c.difference)
            << c.later << " - " << c.earlier;
    }
}
