/*
 * Pins how TimeStamp converts between a signed 64-bit count of nanoseconds since 1970 UTC, its
 * text form and separate calendar fields. The static converters work on the full 64-bit range,
 * while an object accepts just the narrower span from min to max plus undef. undef equals
 * INT64_MIN and is also what the converters return when a result does not fit. Most tests walk a
 * table of inputs and expected values, with SCOPED_TRACE naming the failing row. The local-time
 * tests switch the process-wide TZ through ScopedTimeZone, so the zone must stay in scope while
 * the conversions run.
 */
#include "travik/foundation/TimeStamp.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/ScopedEnvironment.h"

using travik::TimeStamp;
using travik::test::ScopedEnvironment;
typedef TimeStamp::nanotime nanotime;

namespace {

// Sets TZ for the lifetime of the object and restores it afterwards; the C
// library rereads it at each change.
class ScopedTimeZone {
public:
    // The variable is set while zone_ is being initialised, so by the time the body calls tzset()
    // the new value is in place.
    explicit ScopedTimeZone(const char* zone) : zone_(std::in_place, "TZ", zone) { tzset(); }
    // The order matters: reset() ends the override first, then tzset() reads the restored value.
    // Left to ordinary member destruction, the override would end only after this body, and the C
    // library would keep the test's zone.
    ~ScopedTimeZone() {
        zone_.reset();
        tzset();
    }

private:
    // Held in an optional so that the destructor body can end the override before it calls
    // tzset().
    std::optional<ScopedEnvironment> zone_;
};

}  // namespace

TEST(TimeStampTest, NamedConstants) {
    EXPECT_EQ(TimeStamp::one_nanosecond, 1);
    EXPECT_EQ(TimeStamp::one_microsecond, 1000);
    EXPECT_EQ(TimeStamp::one_millisecond, 1000000);
    EXPECT_EQ(TimeStamp::one_second, 1000000000);
    EXPECT_EQ(TimeStamp::one_minute, 60000000000LL);
    EXPECT_EQ(TimeStamp::one_hour, 3600000000000LL);
    EXPECT_EQ(TimeStamp::one_day, 86400000000000LL);
    EXPECT_EQ(TimeStamp::one_week, 604800000000000LL);
    // The limits are those of a signed 32-bit count of seconds, -2^31 and 2^31 - 1, scaled by
    // 10^9. undef lies far below min, so it cannot be mistaken for a time within the range.
    EXPECT_EQ(TimeStamp::min, -2147483648000000000LL);
    EXPECT_EQ(TimeStamp::max, 2147483647000000000LL);
    EXPECT_EQ(TimeStamp::undef, INT64_MIN);
}

TEST(TimeStampTest, ObjectAcceptsOnlyItsRangeAndUndef) {
    const nanotime accepted[] = {TimeStamp::min, TimeStamp::max, TimeStamp::undef, 0, -1,
                                 1500000000123456789LL};
    for (nanotime t : accepted) {
        SCOPED_TRACE(t);
        TimeStamp constructed(t);
        EXPECT_EQ(constructed.value(), t);
        EXPECT_EQ(static_cast<nanotime>(constructed), t);
        TimeStamp assigned;
        assigned = t;
        EXPECT_EQ(assigned.value(), t);
    }
    // Covers the nearest neighbours of both limits. undef + 1 shows that undef is a single exempt
    // value, not the start of a second accepted range. None of these sums overflows, because min
    // and max lie well inside 64 bits.
    const nanotime rejected[] = {TimeStamp::max + 1, TimeStamp::min - 1, INT64_MAX,
                                 TimeStamp::undef + 1};
    for (nanotime t : rejected) {
        SCOPED_TRACE(t);
        // Written as try and catch rather than EXPECT_THROW because the message is checked too;
        // ADD_FAILURE reports the case where the constructor accepts the value.
        try {
            TimeStamp constructed(t);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "TimeStamp value out of range");
        }
        // A rejected assignment must leave the old value in place, so the range has to be checked
        // before anything is stored.
        TimeStamp kept(42);
        EXPECT_THROW(kept = t, std::runtime_error);
        EXPECT_EQ(kept.value(), 42);
    }
}

// The default is not 0, since 0 is a real instant, the start of 1970.
TEST(TimeStampTest, DefaultObjectHoldsUndef) {
    EXPECT_EQ(TimeStamp().value(), TimeStamp::undef);
}

TEST(TimeStampTest, NowReadsTheWallClockInMicroseconds) {
    // The two time() readings bracket the call to now(). One second of slack on either side
    // tolerates clocks that disagree around a second boundary.
    const time_t before = std::time(nullptr);
    const nanotime now = TimeStamp::now();
    const time_t after = std::time(nullptr);
    EXPECT_EQ(now % 1000, 0);
    EXPECT_GE(now / TimeStamp::one_second, static_cast<nanotime>(before) - 1);
    EXPECT_LE(now / TimeStamp::one_second, static_cast<nanotime>(after) + 1);
}

TEST(TimeStampTest, TextFormRoundTrips) {
    struct Case {
        nanotime t;
        const char* text;
    };
    // The fraction in the text form counts upwards from the second below, so -1 is the last
    // nanosecond of 1969, fraction 999999999. int2ext splits the same value differently, as second
    // 0 and nanosecond -1. undef prints as an ordinary 1677 date, and that date reads back as
    // undef.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00.000000000Z"},
        {-1, "1969-12-31T23:59:59.999999999Z"},
        {-1000000000LL, "1969-12-31T23:59:59.000000000Z"},
        {1500000000123456789LL, "2017-07-14T02:40:00.123456789Z"},
        {TimeStamp::undef, "1677-09-21T00:12:43.145224192Z"},
        {INT64_MAX, "2262-04-11T23:47:16.854775807Z"},
        {TimeStamp::min, "1901-12-13T20:45:52.000000000Z"},
        {TimeStamp::max, "2038-01-19T03:14:07.000000000Z"},
        {951782400000000001LL, "2000-02-29T00:00:00.000000001Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TimeStamp::int2string(c.t), c.text);
        EXPECT_EQ(TimeStamp::string2int(c.text), c.t);
    }
}

TEST(TimeStampTest, StringToIntReadsDigitsAndPartialTextForms) {
    struct Case {
        const char* text;
        nanotime expected;
    };
    // Text made only of digits is the count itself; otherwise fields are read from the left and
    // missing time fields count as 0. 2017-07-14 is 1499990400 s, and T02:40 adds 9600 s to give
    // 1500000000 s. Digits after the point are a plain number of nanoseconds, not a decimal
    // fraction, so ".5" means 5 ns rather than half a second, and a minus sign is accepted there.
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"1500000000123456789", 1500000000123456789LL},
        {"1970", 1970},  // all digits: a count of nanoseconds
        {"9223372036854775807", INT64_MAX},
        {"2017-07-14", 1499990400000000000LL},
        {"2017-07-14T02:40", 1500000000000000000LL},
        {"2017-07-14T02:40:00.5Z", 1500000000000000005LL},
        {"2017-07-14T02:40:00.123456789Z", 1500000000123456789LL},
        {"1970-01-01T00:00:01", 1000000000LL},
        {"1970-01-01T00:00:00.-5Z", -5},
        // More than nine digits after the point: only nine are read.
        {"1970-01-01T00:00:00.1234567891Z", 123456789},
        // Out-of-range fields carry over as in ext2int.
        {"1970-01-32", 31 * TimeStamp::one_day},
        {"1970-13-01", 365 * TimeStamp::one_day},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TimeStamp::string2int(c.text), c.expected);
    }
}

TEST(TimeStampTest, StringToIntGivesUndefForValuesBeyond64Bits) {
    // The limits are exact to the nanosecond in both directions. Empty text is not among these
    // cases: it gives 0, whereas "abc" gives undef because year 0 lies far before 1677.
    const char* texts[] = {
        "9223372036854775808",              // one above INT64_MAX
        "99999999999999999999999999",       // far too long
        "abc",                              // matches no year: year 0, month 0, day 0
        "+5",                               // not all digits: year 5
        "2262-04-11T23:47:16.854775808Z",   // one nanosecond above INT64_MAX
        "1677-09-21T00:12:43.145224191Z",   // one nanosecond below INT64_MIN
        "9999-01-01",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TimeStamp::string2int(text), TimeStamp::undef);
    }
}

TEST(TimeStampTest, ExtToIntReadsUtcFields) {
    struct Case {
        int year, month, day, hour, minute, second, nanosecond;
        nanotime expected;
    };
    // Fields are amounts that add up, so negative and oversized ones are valid: minute 60 is one
    // hour and 2000000000 ns are two seconds. With INT_MAX or INT_MIN in every field, the overflow
    // has to be noticed and reported as undef instead of wrapping to a plausible time.
    const Case cases[] = {
        {1970, 1, 1, 0, 0, 0, 0, 0},
        {2017, 7, 14, 2, 40, 0, 123456789, 1500000000123456789LL},
        {1970, 1, 1, 0, 0, 0, -1, -1},
        {1970, 1, 1, 0, 0, -1, 0, -TimeStamp::one_second},
        {1970, 1, 1, 0, 60, 0, 0, TimeStamp::one_hour},
        {1970, 1, 1, 0, 0, 0, 2000000000, 2 * TimeStamp::one_second},
        {1901, 12, 13, 20, 45, 52, 0, TimeStamp::min},
        {2038, 1, 19, 3, 14, 7, 0, TimeStamp::max},
        {1600, 3, 1, 0, 0, 0, 0, TimeStamp::undef},  // before 1677: does not fit
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, TimeStamp::undef},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, TimeStamp::undef},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(TimeStamp::ext2int(c.year, c.month, c.day, c.hour, c.minute, c.second,
                                     c.nanosecond),
                  c.expected);
    }
}

TEST(TimeStampTest, ExtToIntNormalisesFieldsLikeTheCLibrary) {
    // timegm carries out-of-range fields over exactly as mktime does, in UTC.
    struct Fields {
        int year, month, day, hour, minute, second;
    };
    // As a worked row, 1969-12-31 with hour 48, minute -30 and second 90 is 47:31:30 after that
    // midnight, which is 1970-01-01T23:31:30 or 84690 s.
    const Fields cases[] = {
        {2017, 0, 1, 0, 0, 0},      // December of the year before
        {2017, 3, 0, 0, 0, 0},      // last day of February
        {2016, 3, 0, 0, 0, 0},      // leap day
        {2017, -1, 15, 0, 0, 0},    // November of the year before
        {2017, 25, 1, 0, 0, 0},     // two years later
        {2000, 2, 30, 0, 0, 0},     // 2000-03-01
        {1900, 2, 29, 0, 0, 0},     // 1900 is no leap year
        {1999, 12, 31, 23, 59, 60}, // a 60th second is the next minute
        {1970, 1, 1, -1, 0, 0},
        {1969, 12, 31, 48, -30, 90},
        {2020, 1, 400, 0, 0, 0},
        {1950, -30, -40, 25, 61, -61},
    };
    for (const Fields& f : cases) {
        SCOPED_TRACE(testing::Message() << f.year << "-" << f.month << "-" << f.day << " "
                                        << f.hour << ":" << f.minute << ":" << f.second);
        // struct tm counts years from 1900 and months from 0, hence the two subtractions below.
        // Month 0 becomes tm_mon -1, which timegm takes as December of the year before.
        struct tm fields = {};
        fields.tm_year = f.year - 1900;
        fields.tm_mon = f.month - 1;
        fields.tm_mday = f.day;
        fields.tm_hour = f.hour;
        fields.tm_min = f.minute;
        fields.tm_sec = f.second;
        // The cast widens to 64 bits before the multiplication. timegm also rewrites the struct
        // with the normalised date, so the call below takes its arguments from f and not from
        // fields.
        const nanotime expected = static_cast<nanotime>(timegm(&fields)) * TimeStamp::one_second;
        // The 7 ns show that nanoseconds are added on top of the carried seconds.
        EXPECT_EQ(TimeStamp::ext2int(f.year, f.month, f.day, f.hour, f.minute, f.second, 7),
                  expected + 7);
    }
}

TEST(TimeStampTest, IntToExtInUtc) {
    struct Case {
        nanotime t;
        int year, month, day, hour, minute, second, nanosecond, weekday, yearday;
    };
    // Seconds are split off by rounding towards zero, so a negative time can have a negative
    // nanosecond: -1500000000 is second -1, or 23:59:59, with -500000000 left over. Weekdays count
    // from Sunday as 0, making 1970-01-01 a 4 for Thursday, and yearday starts at 0, making 14
    // July 2017 day 194.
    const Case cases[] = {
        {-1, 1970, 1, 1, 0, 0, 0, -1, 4, 0},
        {0, 1970, 1, 1, 0, 0, 0, 0, 4, 0},
        {1500000000123456789LL, 2017, 7, 14, 2, 40, 0, 123456789, 5, 194},
        {-1500000000LL, 1969, 12, 31, 23, 59, 59, -500000000, 3, 364},
        {951782400000000000LL, 2000, 2, 29, 0, 0, 0, 0, 2, 59},
        {TimeStamp::max, 2038, 1, 19, 3, 14, 7, 0, 2, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        int year, month, day, hour, minute, second, nanosecond, weekday, yearday;
        TimeStamp::int2ext(c.t, &year, &month, &day, &hour, &minute, &second, &nanosecond,
                           &weekday, &yearday, true);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(hour, c.hour);
        EXPECT_EQ(minute, c.minute);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(nanosecond, c.nanosecond);
        EXPECT_EQ(weekday, c.weekday);
        EXPECT_EQ(yearday, c.yearday);
        // The UTC split reads back exactly.
        EXPECT_EQ(TimeStamp::ext2int(year, month, day, hour, minute, second, nanosecond), c.t);
    }
}

TEST(TimeStampTest, IntToExtSkipsNullPointers) {
    // -7 is no possible hour or yearday, so a field that was not written would show.
    int hour = -7, yearday = -7;
    TimeStamp::int2ext(1500000000123456789LL, nullptr, nullptr, nullptr, &hour, nullptr,
                       nullptr, nullptr, nullptr, &yearday, true);
    EXPECT_EQ(hour, 2);
    EXPECT_EQ(yearday, 194);
    // With no output requested there is nothing to compare; the test passes if the call returns.
    TimeStamp::int2ext(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, false);
}

TEST(TimeStampTest, IntToExtInLocalTimeFollowsTheZoneAndItsSummerTime) {
    // In this notation the offset counts westwards, so CET-1 is one hour ahead of UTC. Summer time
    // runs from the last Sunday in March to the last Sunday in October. As the rules are spelled
    // out, no installed zone database is needed.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        nanotime t;
        int day, hour;
    };
    const Case cases[] = {
        {1500000000000000000LL, 14, 4},  // 2017-07-14T02:40Z, summer time (UTC+2)
        {1484361600000000000LL, 14, 3},  // 2017-01-14T02:40Z, winter time (UTC+1)
        {1484351999000000000LL, 14, 0},  // 2017-01-13T23:59:59Z is already the 14th
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TimeStamp::int2string(c.t));
        int day = 0, hour = 0, utcHour = 0;
        TimeStamp::int2ext(c.t, nullptr, nullptr, &day, &hour, nullptr, nullptr, nullptr,
                           nullptr, nullptr, false);
        TimeStamp::int2ext(c.t, nullptr, nullptr, nullptr, &utcHour, nullptr, nullptr,
                           nullptr, nullptr, nullptr, true);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(hour, c.hour);
        // Fails if the last argument of int2ext is ignored or if the zone did not take effect.
        EXPECT_NE(hour, utcHour);
    }
}

TEST(TimeStampTest, LocalUtcOffsetIsPositiveEastOfGreenwich) {
    struct Case {
        const char* zone;
        nanotime expected;
    };
    // TZ counts offsets west of Greenwich as positive while getLocalUTCOffset counts them as
    // negative, so "XXX-2" gives plus two hours. None of the zones has a summer-time rule, which
    // keeps the results independent of the day the test runs.
    const Case cases[] = {
        {"UTC0", 0},
        {"XXX-2", 2 * TimeStamp::one_hour},
        {"XXX+5", -5 * TimeStamp::one_hour},
        {"XXX-5:30", 5 * TimeStamp::one_hour + 30 * TimeStamp::one_minute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // Declared inside the loop, so each zone is undone before the next one is set.
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(TimeStamp::getLocalUTCOffset(), c.expected);
    }
}
