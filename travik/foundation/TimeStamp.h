// TimeStamp: nanosecond time stamps, the clock and calendar conversions.
//
// Every time in the library is a TimeStamp::nanotime: a signed 64-bit count
// of nanoseconds since 1970-01-01T00:00:00 UTC (negative before 1970).
// TimeStamp::undef stands for a time that was not given; a function that
// receives it reads the clock itself.
//
// All operations except the constructor, the assignment and the read-back
// are static, keep no state and may be called from any thread.

#ifndef TRAVIK_FOUNDATION_TIMESTAMP_H
#define TRAVIK_FOUNDATION_TIMESTAMP_H

#include <cstdint>
#include <string>

namespace travik {

class TimeStamp {
public:
    // Nanoseconds since the Unix epoch, UTC.
    typedef int64_t nanotime;

    static constexpr nanotime one_nanosecond = 1;
    static constexpr nanotime one_microsecond = 1000;
    static constexpr nanotime one_millisecond = 1000000;
    static constexpr nanotime one_second = 1000000000;
    static constexpr nanotime one_minute = 60 * one_second;
    static constexpr nanotime one_hour = 3600 * one_second;
    static constexpr nanotime one_day = 86400 * one_second;
    static constexpr nanotime one_week = 7 * one_day;

    // Range of a TimeStamp object: the whole seconds of a signed 32-bit
    // time_t, 1901-12-13T20:45:52Z ... 2038-01-19T03:14:07Z.
    static constexpr nanotime min = -2147483648LL * one_second;
    static constexpr nanotime max = 2147483647LL * one_second;

    // The smallest 64-bit value: a time that was not given.
    static constexpr nanotime undef = INT64_MIN;

    // Holds t after the range check: t must lie in min ... max or equal
    // undef, otherwise std::runtime_error("TimeStamp value out of range") is
    // thrown. The default is undef.
    TimeStamp(nanotime t = undef);

    // Range check as in the constructor, then stores t. On failure the
    // object keeps its previous value.
    TimeStamp& operator=(nanotime t);

    // The value held (read back either way).
    nanotime value() const { return value_; }
    operator nanotime() const { return value_; }

    // Current wall-clock time (gettimeofday): always a multiple of 1000 ns;
    // follows changes of the system clock, not monotonic.
    static nanotime now();

    // Text form in UTC, 'YYYY-MM-DDThh:mm:ss.nnnnnnnnnZ' (year at least four
    // digits, nanoseconds always nine). Any 64-bit value is formatted.
    static std::string int2string(nanotime t);

    // Parses a count of nanoseconds (decimal digits only, no sign) or the
    // text form ("%4d-%2d-%2dT%2d:%2d:%2d.%9lldZ"; fields after the point
    // where the text stops matching read as 0; the part after "." is a count
    // of nanoseconds, not a fraction). An empty text gives 0.
    // A value that does not fit in 64 bits -- a digit string above
    // 9223372036854775807, or fields so far from the epoch that the
    // nanosecond count overflows (e.g. a text that matches no year, which
    // reads as year 0) -- gives undef.
    static nanotime string2int(std::string text);

    // Calendar fields read as UTC (full year, month 1...12) to nanoseconds.
    // Out-of-range fields carry over as mktime normalises them (month 0 is
    // December of the year before, day 0 the last day of the month before,
    // 60 minutes one hour); nanosecond is added as it is. No range check;
    // a result that does not fit in 64 bits gives undef.
    static nanotime ext2int(int year, int month, int day, int hour, int minute,
                            int second, int nanosecond);

    // Nanoseconds to calendar fields, in UTC when utc is true, else in the
    // local time zone (TZ, with daylight-saving time). The seconds are
    // truncated toward zero, so nanosecond keeps the sign of t (-1 gives
    // 1970-01-01 00:00:00 and nanosecond -1). month 1...12, day 1...31,
    // weekday 0...6 (0 Sunday), yearday from 0. Null pointers are skipped.
    static void int2ext(nanotime t, int* year, int* month, int* day, int* hour,
                        int* minute, int* second, int* nanosecond, int* weekday,
                        int* yearday, bool utc);

    // Offset of local time from UTC at this moment, daylight-saving time
    // included, positive east of Greenwich (UTC+2 gives 2 * one_hour).
    static nanotime getLocalUTCOffset();

private:
    nanotime value_;
};

}  // namespace travik

#endif
