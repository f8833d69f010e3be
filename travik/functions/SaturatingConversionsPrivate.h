// Real counts and pixels to int, the one way the library does it: NaN gives 0 and a value
// beyond the int range saturates at INT_MIN or INT_MAX instead of being undefined behaviour.
// Every function and emulation that turns a real value into whole counts or pixels calls these.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_SATURATINGCONVERSIONSPRIVATE_H
#define TRAVIK_FUNCTIONS_SATURATINGCONVERSIONSPRIVATE_H

#include <climits>
#include <cmath>

namespace travik::detail {

// value truncated toward zero. -2147483648.9 still truncates to INT_MIN, so the lower limit is
// -2^31 - 1, exclusive.
inline int truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT_MAX;
    if (value <= -2147483649.0) return INT_MIN;
    return static_cast<int>(value);
}

// whole, an integral float (the floor, truncation or rounding of value), as int, with the
// fraction value - whole stored through remainder. float(INT_MAX) rounds up to 2^31, so the
// valid range is [-2^31, 2^31); outside it, and for NaN, remainder is 0, NaN gives 0 and an
// infinity or a finite value saturates by its sign.
inline int wholeWithRemainder(float value, float whole, float* remainder) {
    if (!(whole >= -2147483648.0f && whole < 2147483648.0f)) {  // also true for NaN
        *remainder = 0;
        if (std::isnan(whole)) return 0;
        return whole > 0 ? INT_MAX : INT_MIN;
    }
    // whole is exactly float(result): taking the remainder from it keeps the conversions off
    // the chain that carries the remainder to the next event.
    *remainder = value - whole;
    return static_cast<int>(whole);
}

// floor(scaled) with its fraction, in [0, 1), through remainder. Unlike wholeWithRemainder,
// a scaled value that is not finite (a device or display resolution of 0 or NaN upstream)
// gives 0 pixels, not a saturated count: an infinite gain moves nothing.
inline int floorWithRemainder(float scaled, float* remainder) {
    const float whole = std::floor(scaled);
    if (!std::isfinite(whole)) {
        *remainder = 0;
        return 0;
    }
    return wholeWithRemainder(scaled, whole, remainder);
}

}  // namespace travik::detail

#endif
