/*
 * Turns device counts into libinput's accelerated deltas and keeps what one event stream needs
 * between reports. The constructor reads the URI's query into repaired settings and builds the
 * filter from them; applyd sends each non-zero report through it, and applyi calls applyd, then
 * floors the running sum per axis. Both advance the same filter, but of the two only applyi
 * touches the remainders. Reports should therefore come in time order, with clearState between
 * unrelated streams.
 */
#include "travik/functions/LibinputFunction.h"

#include <cmath>
#include <iostream>

#include "travik/functions/LibinputFilterPrivate.h"
#include "travik/functions/LibinputSettingsPrivate.h"

namespace travik {

namespace {

using detail::LibinputDeviceKind;
using detail::LibinputProfile;

// The report's time as the filter takes it: whole microseconds, floored, as an unsigned count
// (a time before 1970 wraps, as the filter's unsigned differences expect of any clock).
std::uint64_t filterMicroseconds(TimeStamp::nanotime timestamp) {
    if (timestamp == TimeStamp::undef) timestamp = TimeStamp::now();
    TimeStamp::nanotime microseconds = timestamp / TimeStamp::one_microsecond;
    // Division truncates toward zero, so a negative time with a remainder comes out one too high:
    // -1500 ns gives -1 with remainder -500, and the decrement makes it -2.
    if (timestamp % TimeStamp::one_microsecond < 0) --microseconds;
    return static_cast<std::uint64_t>(microseconds);
}

// floor(remainder + delta) as an int, the fraction left in remainder.
int wholePixels(double delta, double* remainder) {
    // Negative sums go down too: remainder 0.75 and delta -1 make -0.25, so -1 comes out and 0.75
    // stays.
    const double sum = *remainder + delta;
    const double whole = std::floor(sum);
    // The range test is negated so that NaN, which fails every comparison, enters here too.
    // Dropping the remainder keeps a NaN or infinite sum out of later calls.
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) {
        *remainder = 0;
        if (std::isnan(whole)) return 0;
        return whole < 0 ? INT32_MIN : INT32_MAX;
    }
    *remainder = sum - whole;
    return static_cast<int>(whole);
}

// These names must match the ones readLibinputSettings compares with, or a written URI would not
// load back.
const char* profileName(LibinputProfile profile) {
    switch (profile) {
        case LibinputProfile::flat: return "flat";
        case LibinputProfile::custom: return "custom";
        case LibinputProfile::adaptive: break;
    }
    return "adaptive";
}

}  // namespace

LibinputFunction::LibinputFunction(URI& uri, ZevozozuDevice*, DisplayDevice*)
    : remainderX(0), remainderY(0) {
    if (uri.scheme != "libinput") {
        std::cerr << "LibinputFunction warning: scheme is '" << uri.scheme
                  << "', should be 'libinput'" << std::endl;
    }
    const detail::LibinputSettingsRead read = detail::readLibinputSettings(uri.query);
    for (const std::string& problem : read.problems)
        std::cerr << "LibinputFunction warning: " << problem << std::endl;
    filter = std::make_unique<detail::LibinputFilter>(read.settings);
}

// Defined here, where LibinputFilter is complete: the header only declares it, and unique_ptr's
// deleter needs the full type.
LibinputFunction::~LibinputFunction() {}

void LibinputFunction::clearState() {
    filter->reset();
    remainderX = 0;
    remainderY = 0;
}

void LibinputFunction::applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                              TimeStamp::nanotime timestamp) {
    if (dx == 0 && dy == 0) {
        *dxPixels = 0;
        *dyPixels = 0;
        return;
    }
    // A flat filter needs no time: no clock is read for it.
    const std::uint64_t timeUs = filter->usesTime() ? filterMicroseconds(timestamp) : 0;
    filter->filter(dx, dy, timeUs, dxPixels, dyPixels);
}

void LibinputFunction::applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                              TimeStamp::nanotime timestamp) {
    double x, y;
    LibinputFunction::applyd(dx, dy, &x, &y, timestamp);  // no second virtual dispatch
    *dxPixels = wholePixels(x, &remainderX);
    *dyPixels = wholePixels(y, &remainderY);
}

URI LibinputFunction::getURI(bool expanded) const {
    const detail::LibinputFilterSettings& settings = filter->settings();
    // Default-constructed settings decide what may be left out: readLibinputSettings starts from
    // the same ones, so an omitted key loads as its default.
    const detail::LibinputFilterSettings defaults;
    URI uri;
    uri.scheme = "libinput";
    std::string& query = uri.query;
    if (expanded || settings.profile != defaults.profile)
        URI::addQueryArg(query, "profile", std::string(profileName(settings.profile)));
    // Bit-exact: the 6-digit double writer would make the X server's float32 0.3 into 0.3.
    if (expanded || settings.speed != defaults.speed)
        URI::addQueryArg(query, "speed", detail::exactDoubleText(settings.speed));
    if (expanded || settings.dpi != defaults.dpi) URI::addQueryArg(query, "dpi", settings.dpi);
    if (expanded || settings.trackers != defaults.trackers)
        URI::addQueryArg(query, "trackers", settings.trackers);
    // points and step are compared apart, since readCurve takes an absent one from the identity:
    // points 0,1 at step 2 are written as the step alone.
    if (expanded || settings.curve.points != defaults.curve.points)
        URI::addQueryArg(query, "points", detail::libinputPointsText(settings.curve.points));
    if (expanded || settings.curve.stepUnitsPerMs != defaults.curve.stepUnitsPerMs)
        URI::addQueryArg(query, "step", detail::exactDoubleText(settings.curve.stepUnitsPerMs));
    if (expanded || settings.device != defaults.device)
        URI::addQueryArg(
            query, "device",
            std::string(settings.device == LibinputDeviceKind::pointingStick ? "pointingstick"
                                                                             : "mouse"));
    if (expanded || settings.multiplier != defaults.multiplier)
        URI::addQueryArg(query, "multiplier", detail::exactDoubleText(settings.multiplier));
    return uri;
}

}  // namespace travik
