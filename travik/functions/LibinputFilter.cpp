/*
 * Turns reports of motion counts into accelerated motion by multiplying both axes by one factor
 * that depends on speed. The constructor derives the fixed parameters from the settings.
 * filterWithHistory then sends each report down the custom curve, the pointing stick path or the
 * adaptive path. The paths keep history between reports (trackers, previous velocity, last time
 * and interval), so reports must come in time order, and reset starts a new stream.
 */
#include "travik/functions/LibinputFilterPrivate.h"

#include <cmath>
#include <cstdio>

namespace travik::detail {

namespace {

const std::uint64_t kCurveFirstIntervalUs = 7000;  // a pause counts as one 7 ms report
const std::uint64_t kPointingStickMinimumDivisorUs = 10000;

}  // namespace

// Seventeen significant digits read back as the same double, so 0.1 is written
// 0.10000000000000001.
std::string exactDoubleText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    // A "+" in a query reads back as a space: "1e+26" is written "1e26".
    std::string written = text;
    const std::string::size_type plus = written.find('+');
    if (plus != std::string::npos) written.erase(plus, 1);
    return written;
}

// The count is checked first, since custom needs two points to form a segment. The range tests are
// negated so that NaN fails them too.
std::string libinputCurveProblem(const LibinputCurve& curve) {
    const std::size_t count = curve.points.size();
    if (count < kLibinputMinimumCurvePoints || count > kLibinputMaximumCurvePoints)
        return std::to_string(count) + " points, not 2 ... 64";
    for (std::size_t i = 0; i < count; ++i) {
        const double point = curve.points[i];
        if (!(point >= 0.0 && point <= kLibinputMaximumCurveValue))
            return "point " + std::to_string(i) + " = " + exactDoubleText(point) +
                   " is outside 0 ... 10000";
    }
    const double step = curve.stepUnitsPerMs;
    if (!(step > 0.0 && step <= kLibinputMaximumCurveValue))
        return "step " + exactDoubleText(step) + " is not above 0 and at most 10000";
    return "";
}

// At speed 0 the threshold is 0.4 units/ms, the cap 2 and the incline 1.1. From speed 0.8 upwards
// the threshold stays at its floor of 0.2 units/ms.
LibinputAdaptiveParameters libinputAdaptiveParameters(double speed) {
    LibinputAdaptiveParameters parameters;
    parameters.thresholdUnitsPerUs = 0.4 / 1000.0 - (0.25 / 1000.0) * speed;
    if (parameters.thresholdUnitsPerUs < 0.2 / 1000.0)
        parameters.thresholdUnitsPerUs = 0.2 / 1000.0;
    parameters.maximumFactor = 2.0 + speed * 1.5;
    parameters.incline = 1.1 + speed * 0.75;
    return parameters;
}

// The floor keeps speed -1 from giving a factor of 0, which would stop the pointer.
double libinputFlatFactor(double speed) {
    const double factor = 1.0 + speed;
    return factor < 0.005 ? 0.005 : factor;
}

// Gives about 0.048 at speed -1 and about 1 at speed 0. Below -1 the base of pow is negative and
// the result NaN.
double libinputPointingStickSpeedScale(double speed) {
    return 435837.2 + (0.04762636 - 435837.2) / (1 + std::pow((speed + 1) / 240.4549, 2.377168));
}

LibinputFilter::LibinputFilter(const LibinputFilterSettings& settings)
    : config(settings),
      parameters(libinputAdaptiveParameters(config.speed)),
      lowResolution(config.device == LibinputDeviceKind::mouse && config.dpi < 1000),
      dpiScale(config.dpi / 1000.0),
      stickSpeedScale(libinputPointingStickSpeedScale(config.speed)),
      flatCounts(config.profile == LibinputProfile::flat),
      // A pointing stick's g(s) * m first, then the counts.
      flatCountFactor(config.device == LibinputDeviceKind::pointingStick
                          ? stickSpeedScale * config.multiplier
                          : libinputFlatFactor(config.speed)),
      trackers(config.trackers),
      previousVelocity(0.0),
      curveLastTimeUs(0),
      curveLastIntervalUs(kCurveFirstIntervalUs) {
    // This path feeds raw counts, so the parameters are converted instead: at 400 dpi and speed 0
    // the threshold becomes 0.16 counts/ms and the cap 5.
    if (lowResolution) {
        parameters.thresholdUnitsPerUs = parameters.thresholdUnitsPerUs * dpiScale;
        parameters.maximumFactor = parameters.maximumFactor / dpiScale;
    }
}

void LibinputFilter::reset() {
    trackers.reset();
    previousVelocity = 0.0;
    curveLastTimeUs = 0;
    curveLastIntervalUs = kCurveFirstIntervalUs;
}

// At speed 0 without dpi scaling, 0.05 units/ms gives 0.8, 0.2 gives 1, 1 gives 1.66, and 2 would
// give 2.76 but is capped at 2. The cap covers the slow branches too: at speed -1 nothing exceeds
// 0.5.
double LibinputFilter::adaptiveProfile(double unitsPerUs) const {
    const double unitsPerMs = unitsPerUs * 1000.0;
    double factor;
    if (unitsPerMs < 0.07) {
        factor = 10 * unitsPerMs + 0.3;  // slow motion is damped down to 0.3
    } else if (unitsPerUs < parameters.thresholdUnitsPerUs) {
        factor = 1;
    } else {
        factor = parameters.incline * ((unitsPerUs - parameters.thresholdUnitsPerUs) * 1000.0) + 1;
    }
    return factor < parameters.maximumFactor ? factor : parameters.maximumFactor;
}

// Going from 0 to 1 unit/ms at speed 0 gives (1.66 + 0.3 + 4 * 1.11) / 6, about 1.07, so a sudden
// start is softened. previousVelocity must be replaced last, after both uses.
void LibinputFilter::adaptive(double ux, double uy, std::uint64_t timeUs, double* factor) {
    trackers.feed(ux, uy, timeUs);
    const double velocity = trackers.velocity(timeUs);
    // Simpson's rule over the interval from the previous velocity to this one.
    const double atVelocity = adaptiveProfile(velocity);
    const double atPrevious = adaptiveProfile(previousVelocity);
    const double atMiddle = adaptiveProfile((previousVelocity + velocity) / 2);
    *factor = ((atVelocity + atPrevious) + 4.0 * atMiddle) / 6.0;
    previousVelocity = velocity;
}

// Needs a curve that libinputCurveProblem accepts, and dx and dy not both 0, because the factor
// divides by the speed. With points 0, 1, 4 and step 1, 14 counts in 7 ms are 2 units/ms, the
// curve gives 4, and the output is 28.
void LibinputFilter::custom(int dx, int dy, std::uint64_t timeUs, double* outX, double* outY) {
    const LibinputCurve& curve = config.curve;
    const double distance = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    // A time that does not advance reuses the last interval (the reference since 1.30).
    std::uint64_t intervalUs =
        timeUs > curveLastTimeUs ? timeUs - curveLastTimeUs : curveLastIntervalUs;
    if (intervalUs > LibinputTrackers::kMotionTimeoutUs) intervalUs = kCurveFirstIntervalUs;
    const double unitsPerMs = distance / (static_cast<double>(intervalUs) / 1000.0);
    curveLastTimeUs = timeUs;
    // Stored after the pause replacement, so a following report with the same time reuses 7 ms,
    // not the long pause.
    curveLastIntervalUs = intervalUs;

    const double step = curve.stepUnitsPerMs;
    // The segment below the speed, the last one beyond the curve's end (extrapolated). Compared
    // in double first: a speed too large for size_t (a tiny step) would make the cast undefined.
    const std::size_t lastSegment = curve.points.size() - 2;
    const double segments = unitsPerMs / step;
    const std::size_t segment = segments >= static_cast<double>(lastSegment)
                                    ? lastSegment
                                    : static_cast<std::size_t>(segments);
    const double x0 = step * static_cast<double>(segment);
    const double x1 = step * static_cast<double>(segment + 1);
    // Past the end the first weight turns negative and the last slope continues: points 0, 1, 4
    // with step 1 give 7 at 3 units/ms.
    const double outputUnitsPerMs = (curve.points[segment] * (x1 - unitsPerMs) +
                                     curve.points[segment + 1] * (unitsPerMs - x0)) /
                                    step;
    const double factor = outputUnitsPerMs / unitsPerMs;
    *outX = dx * factor;
    *outY = dy * factor;
}

// px and py already include the multiplier, so it affects both the measured speed and the output.
// The profile rises from 0.3 at rest towards 10.06.
void LibinputFilter::pointingStick(double px, double py, std::uint64_t timeUs, double* outX,
                                   double* outY) {
    trackers.feed(px, py, timeUs);
    const double unitsPerMs = trackers.velocity(timeUs, kPointingStickMinimumDivisorUs) * 1000;
    const double profile =
        10.06254 + (0.3 - 10.06254) / (1 + std::pow(unitsPerMs / 0.9205459, 1.15363));
    const double factor = profile * stickSpeedScale;
    *outX = px * factor;
    *outY = py * factor;
}

void LibinputFilter::filterWithHistory(int dx, int dy, std::uint64_t timeUs, double* outX,
                                       double* outY) {
    // Tested before the device, so a custom curve on a pointing stick works on plain counts,
    // without the multiplier.
    if (config.profile == LibinputProfile::custom) {
        custom(dx, dy, timeUs, outX, outY);
        return;
    }
    if (config.device == LibinputDeviceKind::pointingStick) {
        pointingStick(dx * config.multiplier, dy * config.multiplier, timeUs, outX, outY);
        return;
    }
    double factor;
    if (lowResolution) {
        adaptive(dx, dy, timeUs, &factor);
        *outX = dx * factor;
        *outY = dy * factor;
        return;
    }
    // Normalised to 1000 dpi: multiply first, then divide.
    const double ux = dx * 1000.0 / config.dpi;
    const double uy = dy * 1000.0 / config.dpi;
    // The output stays in 1000 dpi units: at 1600 dpi, 8 counts become 5 units before the factor.
    adaptive(ux, uy, timeUs, &factor);
    *outX = ux * factor;
    *outY = uy * factor;
}

}  // namespace travik::detail
