// TimeStamp::string2int on arbitrary text, and the round trips of the conversions. Input: the
// text; its first eight bytes also give a time. Properties: the text form of every time a
// TimeStamp accepts reads back exactly, and so do its UTC calendar fields.

#include <cstring>
#include <string>

#include "FuzzHarness.h"
#include "travik/foundation/TimeStamp.h"

using travik::TimeStamp;
using travik::fuzz::check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    travik::fuzz::initialize();  // TZ=UTC: string2int reads its fields through mktime
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TimeStamp::nanotime parsed = TimeStamp::string2int(text);
    // Every 64-bit value has a text form.
    TimeStamp::int2string(parsed);

    if (size < sizeof(TimeStamp::nanotime)) return 0;
    TimeStamp::nanotime t;
    std::memcpy(&t, data, sizeof t);
    // Into the range of a TimeStamp object (2^31 seconds either side of the epoch).
    const TimeStamp::nanotime span = TimeStamp::max / TimeStamp::one_second;
    t = (t / TimeStamp::one_second) % span * TimeStamp::one_second + t % TimeStamp::one_second;
    TimeStamp accepted(t);  // throws (and the fuzzer reports it) if the range check is wrong

    const std::string form = TimeStamp::int2string(t);
    check(TimeStamp::string2int(form) == t, "string2int(int2string(t)) == t", form);

    int year, month, day, hour, minute, second, nanosecond, weekday, yearday;
    TimeStamp::int2ext(t, &year, &month, &day, &hour, &minute, &second, &nanosecond, &weekday,
                       &yearday, true);
    check(TimeStamp::ext2int(year, month, day, hour, minute, second, nanosecond) == t,
          "ext2int of the UTC fields of t == t", form);
    check(weekday >= 0 && weekday <= 6 && yearday >= 0 && yearday <= 365,
          "weekday and day of the year in range", form);
    return 0;
}
