// The pointer filters behind LibinputFunction (LibinputFunction.h): libinput's adaptive
// (normalised at 1000 dpi and above, in device counts below), flat and custom profiles for
// mice, and the adaptive and flat filters of pointing sticks. Pure arithmetic in IEEE double,
// a function of the sequence (time, counts) and the settings alone; the order of every
// operation is the reference's, and the sources are compiled without FMA contraction and
// without fast-math, so that the results agree to the last bit.
//
// Units: counts in, pixels of the compositor's logical space out; times in whole microseconds;
// speeds inside the profiles in units per microsecond (the custom curve's in units per ms).
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_LIBINPUTFILTERPRIVATE_H
#define TRAVIK_FUNCTIONS_LIBINPUTFILTERPRIVATE_H

#include <cstdint>
#include <string>
#include <vector>

#include "travik/functions/LibinputTrackersPrivate.h"

namespace travik::detail {

enum class LibinputProfile { adaptive, flat, custom };
enum class LibinputDeviceKind { mouse, pointingStick };

// A custom curve: points[i] is the output speed at the input speed i * stepUnitsPerMs.
struct LibinputCurve {
    double stepUnitsPerMs = 1.0;
    std::vector<double> points = {0.0, 1.0};  // the identity, libinput's fallback curve
};

constexpr std::size_t kLibinputMinimumCurvePoints = 2;
constexpr std::size_t kLibinputMaximumCurvePoints = 64;
constexpr double kLibinputMaximumCurveValue = 10000.0;  // for the points and the step

// What libinput refuses in a curve, naming the value: fewer than 2 or more than 64 points, a
// point outside 0 ... 10000 or not a number, a step not above 0 or above 10000. Empty when
// the curve is accepted.
std::string libinputCurveProblem(const LibinputCurve& curve);

// A double with 17 significant digits ("%.17g") and no "+" in the exponent (a query reads it
// as a space): reads back to the same bits. For the texts of the settings and their problems.
std::string exactDoubleText(double value);

// The adaptive profile's parameters for speed s in [-1, 1], per microsecond, computed in the
// reference's order (T_us = 0.4/1000 - (0.25/1000) s, floored at 0.2/1000; A = 2 + 1.5 s;
// I = 1.1 + 0.75 s).
struct LibinputAdaptiveParameters {
    double thresholdUnitsPerUs;
    double maximumFactor;
    double incline;  // factor per (unit per ms) above the threshold
};
LibinputAdaptiveParameters libinputAdaptiveParameters(double speed);

// The flat profile's factor: max(0.005, 1 + s).
double libinputFlatFactor(double speed);

// The pointing stick's speed scale g(s) (g(0) = 1.0008753254078329).
double libinputPointingStickSpeedScale(double speed);

struct LibinputFilterSettings {
    LibinputProfile profile = LibinputProfile::adaptive;
    double speed = 0.0;  // [-1, 1]; the custom profile ignores it
    int dpi = 1000;      // below 1000: the low-resolution adaptive filter (mice only)
    int trackers = 2;    // motion history entries, 2 ... 16
    LibinputCurve curve;  // custom only; must pass libinputCurveProblem
    LibinputDeviceKind device = LibinputDeviceKind::mouse;
    double multiplier = 1.0;  // pointing sticks: counts are scaled by it first
};

class LibinputFilter {
public:
    // settings are taken as given: the caller has checked them.
    explicit LibinputFilter(const LibinputFilterSettings& settings);

    const LibinputFilterSettings& settings() const { return config; }

    // A fresh filter: empty history, previous velocity 0, custom curve times at their start.
    void reset();
    // Whether filter reads its time argument (flat filters do not).
    bool usesTime() const { return !flatCounts; }
    // The accelerated delta of one report of counts (dx, dy) at timeUs. The reference never
    // filters (0, 0); the caller does not pass it. The flat filters, a single factor, are
    // inline for the caller's sake.
    void filter(int dx, int dy, std::uint64_t timeUs, double* outX, double* outY) {
        if (flatCounts) {
            *outX = flatCountFactor * dx;
            *outY = flatCountFactor * dy;
            return;
        }
        filterWithHistory(dx, dy, timeUs, outX, outY);
    }

private:
    // Every filter but the flat ones.
    void filterWithHistory(int dx, int dy, std::uint64_t timeUs, double* outX, double* outY);
    void adaptive(double ux, double uy, std::uint64_t timeUs, double* factor);
    void custom(int dx, int dy, std::uint64_t timeUs, double* outX, double* outY);
    // The adaptive pointing-stick filter on counts already scaled by the multiplier.
    void pointingStick(double px, double py, std::uint64_t timeUs, double* outX, double* outY);
    // The mouse's adaptive profile at velocity v (units per µs), capped at the maximum factor.
    double adaptiveProfile(double unitsPerUs) const;

    LibinputFilterSettings config;
    LibinputAdaptiveParameters parameters;
    bool lowResolution;      // adaptive below 1000 dpi: counts, scaled threshold and cap
    double dpiScale;         // dpi / 1000
    double stickSpeedScale;  // g(speed); before flatCountFactor, which is made from it
    // A flat filter: out = flatCountFactor * counts (a mouse's F; a pointing stick's g(s) * m).
    bool flatCounts;
    double flatCountFactor;
    LibinputTrackers trackers;
    double previousVelocity;  // units per µs, of the last filtered report
    std::uint64_t curveLastTimeUs;
    std::uint64_t curveLastIntervalUs;
};

}  // namespace travik::detail

#endif
