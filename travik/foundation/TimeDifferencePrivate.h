// Differences of two TimeStamp::nanotime values in the units and with the rounding that each
// user needs. Every helper takes (later, earlier) and means later - earlier; none of them can
// overflow, whatever the two values (TimeStamp::undef, INT64_MIN, included), and each names
// what it does at the edges, because the callers' results depend on it to the last bit:
//
//   helper                        unit    rounding             beyond the range
//   nanosecondsSaturated          ns      exact                saturates at INT64_MIN/MAX
//   microsecondsTruncated         us      toward zero          of the saturated ns
//   elapsedSeconds                s       one double rounding  subtracted in double
//   millisecondsTruncatedWrapping ms      toward zero          ns modulo 2^64, ms modulo 2^32
//   millisecondsFloored           ms      toward -infinity     (one time stamp, never overflows)
//   millisecondsFlooredWrapping   ms      each floored first   modulo 2^32
//   millisecondClockDifference    ms      (int ms clocks)      modulo 2^32
//
// Private to the library's implementation files (not installed). All are pure and thread-safe.

#ifndef TRAVIK_FOUNDATION_TIMEDIFFERENCEPRIVATE_H
#define TRAVIK_FOUNDATION_TIMEDIFFERENCEPRIVATE_H

#include <cstdint>
#include <limits>

#include "travik/foundation/TimeStamp.h"

namespace travik::detail {

// later - earlier in nanoseconds. When the true difference lies beyond the 64-bit range it
// saturates in its direction: INT64_MAX when later > earlier, else INT64_MIN.
inline int64_t nanosecondsSaturated(TimeStamp::nanotime later, TimeStamp::nanotime earlier) {
    int64_t difference;
    if (__builtin_sub_overflow(later, earlier, &difference))
        return later > earlier ? std::numeric_limits<int64_t>::max()
                               : std::numeric_limits<int64_t>::min();
    return difference;
}

// nanosecondsSaturated in whole microseconds, truncated toward zero (-1999 ns is -1 us).
inline int64_t microsecondsTruncated(TimeStamp::nanotime later, TimeStamp::nanotime earlier) {
    return nanosecondsSaturated(later, earlier) / TimeStamp::one_microsecond;
}

// later - earlier in seconds. The difference is taken in 64 bits so that real time stamps
// (about 1.7e18 ns) keep their nanoseconds, then rounded once to double; a pair so far apart
// that the difference leaves the 64-bit range (no clock produces one) is subtracted in double.
inline double elapsedSeconds(TimeStamp::nanotime later, TimeStamp::nanotime earlier) {
    int64_t difference;
    if (__builtin_sub_overflow(later, earlier, &difference))
        return (double(later) - double(earlier)) / double(TimeStamp::one_second);
    return double(difference) / double(TimeStamp::one_second);
}

// later - earlier in milliseconds as a 32-bit clock counts them: the nanoseconds modulo 2^64
// (two's complement), truncated toward zero to milliseconds, then modulo 2^32 as an int.
inline int millisecondsTruncatedWrapping(TimeStamp::nanotime later, TimeStamp::nanotime earlier) {
    const int64_t elapsed =
        static_cast<int64_t>(static_cast<uint64_t>(later) - static_cast<uint64_t>(earlier));
    const int64_t ms = elapsed / TimeStamp::one_millisecond;
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

// floor(t / 1 ms): the millisecond in which t lies, also before 1970 (-1 ns is -1 ms).
inline int64_t millisecondsFloored(TimeStamp::nanotime t) {
    int64_t ms = t / TimeStamp::one_millisecond;
    if (t % TimeStamp::one_millisecond < 0) --ms;
    return ms;
}

// The ticks of a millisecond clock between earlier and later: both are floored to whole
// milliseconds first (so 0.9 ms and 1.1 ms are one tick apart, 0.1 ms and 0.9 ms none), the
// difference is taken modulo 2^32 and read as an int.
inline int millisecondsFlooredWrapping(TimeStamp::nanotime later, TimeStamp::nanotime earlier) {
    const uint64_t difference = static_cast<uint64_t>(millisecondsFloored(later)) -
                                static_cast<uint64_t>(millisecondsFloored(earlier));
    return static_cast<int>(static_cast<uint32_t>(difference));
}

// laterMs - earlierMs of a 32-bit millisecond clock that wraps: the true small difference even
// across the wrap (INT_MIN + 5 after INT_MAX - 4 is 10 ms later), and never an overflow.
inline int millisecondClockDifference(int laterMs, int earlierMs) {
    const uint32_t difference = static_cast<uint32_t>(laterMs) - static_cast<uint32_t>(earlierMs);
    return static_cast<int>(difference);  // modulo 2^32 (two's complement)
}

}  // namespace travik::detail

#endif
