#include "travik/foundation/TimeStamp.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace travik {

namespace {

// Floor division and the matching non-negative remainder.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian
// calendar (month 1...12, day 1...31), by counting whole 400-year eras of
// 146097 days from 0000-03-01 (the year is shifted to start in March so
// that the leap day ends it).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = floorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;                               // 0...399
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;  // 719468: days from 0000-03-01 to 1970-01-01
}

// seconds * one_second + nanoseconds, or undef when that does not fit.
// The sum is formed in 128 bits: the product alone may lie outside 64 bits
// while the sum does not (the text form of undef itself is such a case).
TimeStamp::nanotime combine(int64_t seconds, int64_t nanoseconds) {
    const __int128 total = static_cast<__int128>(seconds) * TimeStamp::one_second + nanoseconds;
    if (total < INT64_MIN || total > INT64_MAX) return TimeStamp::undef;
    return static_cast<TimeStamp::nanotime>(total);
}

// Seconds since the epoch of UTC calendar fields, with the carries of
// mktime for fields out of range. All arithmetic is 64-bit, so no int
// input can overflow it.
int64_t utcSeconds(int year, int month, int day, int hour, int minute, int second) {
    int64_t m = static_cast<int64_t>(month) - 1;
    int64_t y = static_cast<int64_t>(year) + floorDiv(m, 12);
    m -= floorDiv(m, 12) * 12;  // 0...11
    int64_t days = daysFromCivil(y, m + 1, 1) + (static_cast<int64_t>(day) - 1);
    return days * 86400 + static_cast<int64_t>(hour) * 3600 +
           static_cast<int64_t>(minute) * 60 + second;
}

// Breaks seconds into calendar fields, UTC or local, into the caller's tm.
bool breakDown(int64_t seconds, bool utc, struct tm* fields) {
    std::memset(fields, 0, sizeof *fields);
    time_t t = static_cast<time_t>(seconds);
    if (utc) return gmtime_r(&t, fields) != nullptr;
    tzset();  // as localtime does, so that a changed TZ is seen
    return localtime_r(&t, fields) != nullptr;
}

}  // namespace

TimeStamp::TimeStamp(nanotime t) : value_(undef) {
    *this = t;
}

TimeStamp& TimeStamp::operator=(nanotime t) {
    // One unsigned comparison covers min...max; differences are taken
    // modulo 2^64 so that nothing overflows.
    const uint64_t offset = static_cast<uint64_t>(t) - static_cast<uint64_t>(min);
    const uint64_t span = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
    if (offset > span && t != undef) throw std::runtime_error("TimeStamp value out of range");
    value_ = t;
    return *this;
}

TimeStamp::nanotime TimeStamp::now() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<nanotime>(tv.tv_sec) * one_second +
           static_cast<nanotime>(tv.tv_usec) * one_microsecond;
}

std::string TimeStamp::int2string(nanotime t) {
    int64_t seconds = t / one_second;
    int64_t nanoseconds = t % one_second;
    if (nanoseconds != 0 && t < 0) {
        nanoseconds += one_second;
        seconds -= 1;
    }
    struct tm fields;
    breakDown(seconds, true, &fields);  // every 64-bit nanotime is within gmtime's range
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09lldZ",
                  fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                  fields.tm_min, fields.tm_sec, static_cast<long long>(nanoseconds));
    return text;
}

TimeStamp::nanotime TimeStamp::string2int(std::string text) {
    if (text.empty()) return 0;

    bool allDigits = true;
    for (char c : text) {
        if (c < '0' || c > '9') {
            allDigits = false;
            break;
        }
    }
    if (allDigits) {
        nanotime value = 0;
        for (char c : text) {
            if (__builtin_mul_overflow(value, 10, &value) ||
                __builtin_add_overflow(value, c - '0', &value))
                return undef;
        }
        return value;
    }

    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    long long nanoseconds = 0;
    std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%9lldZ", &year, &month, &day, &hour,
                &minute, &second, &nanoseconds);
    return combine(utcSeconds(year, month, day, hour, minute, second), nanoseconds);
}

TimeStamp::nanotime TimeStamp::ext2int(int year, int month, int day, int hour, int minute,
                                       int second, int nanosecond) {
    return combine(utcSeconds(year, month, day, hour, minute, second), nanosecond);
}

void TimeStamp::int2ext(nanotime t, int* year, int* month, int* day, int* hour, int* minute,
                        int* second, int* nanosecond, int* weekday, int* yearday, bool utc) {
    const int64_t seconds = t / one_second;
    struct tm fields;
    breakDown(seconds, utc, &fields);
    if (year) *year = fields.tm_year + 1900;
    if (month) *month = fields.tm_mon + 1;
    if (day) *day = fields.tm_mday;
    if (hour) *hour = fields.tm_hour;
    if (minute) *minute = fields.tm_min;
    if (second) *second = fields.tm_sec;
    if (nanosecond) *nanosecond = static_cast<int>(t - seconds * one_second);
    if (weekday) *weekday = fields.tm_wday;
    if (yearday) *yearday = fields.tm_yday;
}

TimeStamp::nanotime TimeStamp::getLocalUTCOffset() {
    struct tm fields;
    if (!breakDown(now() / one_second, false, &fields)) return 0;
    return static_cast<nanotime>(fields.tm_gmtoff) * one_second;
}

}  // namespace travik
