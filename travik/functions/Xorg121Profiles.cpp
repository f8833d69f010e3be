/*
 * Turns an estimated pointer velocity into an acceleration factor through interchangeable
 * stateless formulas. Xorg121Acceleration::clearState selects one with byNumber and stores the
 * pointer; computeAcceleration then calls it and raises results below the minimum acceleration to
 * that minimum. The curved profiles rescale velocity into SCurve's [0, 1] range, so their early
 * returns have to come before the curve.
 */
#include "travik/functions/Xorg121Profiles.h"

#include <cmath>

namespace travik {

namespace {
const double kPi = 3.14159265358979323846;
// The step of the power profile's base: the double 0.1 (the older server
// used the single-precision 0.1).
const double kPowerBaseStep = 0.1;
}  // namespace

Xorg121Profiles::Profile Xorg121Profiles::byNumber(int number) {
    switch (number) {
    case -1: return None;
    case 0: return Classic;
    case 2: return Polynomial;
    case 3: return SmoothLinear;
    case 4: return SimpleSmooth;
    case 5: return Power;
    case 6: return Linear;
    case 7: return SmoothLimited;
    // clearState tests for this null and substitutes Classic, so the stored pointer can be called
    // unchecked.
    default: return nullptr;
    }
}

double Xorg121Profiles::SCurve(double x) {
    const double y = 2.0 * x - 1.0;
    return 0.5 + (y * std::sqrt(1.0 - y * y) + std::asin(y)) / kPi;
}

double Xorg121Profiles::None(double, double, double, double) {
    return 1.0;
}

double Xorg121Profiles::Linear(double v, double, double acceleration, double) {
    return acceleration * v;
}

double Xorg121Profiles::Polynomial(double v, double, double acceleration, double) {
    return std::pow(v, (acceleration - 1.0) * 0.5);
}

double Xorg121Profiles::Classic(double v, double threshold, double acceleration,
                                double ma) {
    if (threshold > 0) return SimpleSmooth(v, threshold, acceleration, ma);
    return Polynomial(v, threshold, acceleration, ma);
}

double Xorg121Profiles::SimpleSmooth(double v, double threshold, double acceleration,
                                     double) {
    // Uses the curve's upper half: v = 0 gives 2 * 0.5 - 1 = 0, and v near 1 gives almost 1,
    // meeting the flat part.
    if (v < 1.0) return 2.0 * SCurve(0.5 + 0.5 * v) - 1.0;
    const double t = threshold < 1.0 ? 1.0 : threshold;
    if (v <= t) return 1.0;
    const double q = v / t;
    // q exceeds 1 here, so an acceleration of 1 or less also returns now, keeping q / acceleration
    // below 1 for SCurve. With threshold 4, acceleration 2 and v = 6, q is 1.5 and the factor 1 +
    // SCurve(0.75), about 1.80.
    if (q >= acceleration) return acceleration;
    return 1.0 + SCurve(q / acceleration) * (acceleration - 1.0);
}

double Xorg121Profiles::Power(double v, double threshold, double acceleration, double ma) {
    if (v <= threshold) return ma;
    const double base = (acceleration - 1.0) * kPowerBaseStep + 1.0;
    return std::pow(base, v - threshold) * ma;
}

double Xorg121Profiles::SmoothLinear(double v, double threshold, double acceleration,
                                     double ma) {
    if (acceleration <= 1.0) return 1.0;
    const double n = (v - threshold) * (acceleration - 1.0) * 0.5;
    if (n < 0) return ma;
    if (n < 2) return 2.0 * SCurve(n * 0.25) + ma;
    // At n = 2 this line and the curve both give 1 + ma with slope 2 / pi, so they join smoothly.
    return (n - 2.0) * 2.0 / kPi + 1.0 + ma;
}

double Xorg121Profiles::SmoothLimited(double v, double threshold, double acceleration,
                                      double ma) {
    if (v >= threshold || threshold == 0) return acceleration;
    return ma + SCurve(v / threshold) * (acceleration - ma);
}

}  // namespace travik
