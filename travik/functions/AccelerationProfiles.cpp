/*
 * Computes acceleration factors from a velocity with stateless functions. The smooth profiles
 * scale a stretch of the velocity range into [0, 1], pass it through SCurve and rescale the
 * result; ClassicProfile only chooses between two others. The casts fix where rounding to float
 * happens, so moving one can change the last bit of a factor.
 */
#include "travik/functions/AccelerationProfiles.h"

#include <cmath>

namespace travik {

namespace {
const double kPi = 3.14159265358979323846;
// The 0.1 of PowerProfile's base, as the nearest float widened to double.
const double kPowerBaseStep = 0.10000000149011612;
}  // namespace

float SCurve(float x) {
    const float y = 2.0f * x - 1.0f;
    // Negative once x leaves [0, 1], which makes the square root NaN; callers must scale their
    // argument first.
    const float oneMinusSquare = 1.0f - y * y;
    const double s = (y * std::sqrt(static_cast<double>(oneMinusSquare)) +
                      std::asin(static_cast<double>(y))) / kPi + 0.5;
    return static_cast<float>(s);
}

float NoProfile(_DeviceIntRec*, _DeviceVelocityRec*, float, float, float) {
    return 1.0f;
}

float LinearProfile(_DeviceIntRec*, _DeviceVelocityRec*, float v, float, float acceleration) {
    return acceleration * v;
}

float PolynomialAccelerationProfile(_DeviceIntRec*, _DeviceVelocityRec*, float v, float,
                                    float acceleration) {
    // a = 1 gives exponent 0 and so factor 1; a = 3 gives exponent 1 and so factor v.
    const float exponent = static_cast<float>((acceleration - 1.0) * 0.5);
    return static_cast<float>(std::pow(static_cast<double>(v), static_cast<double>(exponent)));
}

float ClassicProfile(_DeviceIntRec* device, _DeviceVelocityRec* velocity, float v,
                     float threshold, float acceleration) {
    if (threshold > 0)
        return SimpleSmoothProfile(device, velocity, v, threshold, acceleration);
    return PolynomialAccelerationProfile(device, velocity, v, threshold, acceleration);
}

float SimpleSmoothProfile(_DeviceIntRec*, _DeviceVelocityRec*, float v, float threshold,
                          float acceleration) {
    if (v < 1.0f) {
        // Uses the upper half of the curve: v in [0, 1) maps to x in [0.5, 1), and the result is
        // stretched back to [0, 1). v = 0.5 gives x = 0.75 and a factor of about 0.61.
        const float x = static_cast<float>(v * 0.5 + 0.5);
        return 2.0f * SCurve(x) - 1.0f;
    }
    const float t = threshold < 1.0f ? 1.0f : threshold;
    if (v <= t) return 1.0f;
    const float q = v / t;
    if (q >= acceleration) return acceleration;
    // q is below a here, which keeps the argument under 1. With t = 4, a = 2 and v = 6, q is 1.5
    // and the factor about 1.80.
    return (acceleration - 1.0f) * SCurve(q / acceleration) + 1.0f;
}

float PowerProfile(_DeviceIntRec*, _DeviceVelocityRec* velocity, float v, float threshold,
                   float acceleration) {
    const float ma = velocity->minimumAcceleration;
    if (threshold >= v) return ma;
    const float base = static_cast<float>((acceleration - 1.0) * kPowerBaseStep + 1.0);
    // Positive after the test above. With a = 4 the base is about 1.3, so 2 above the threshold
    // gives about 1.69 * ma.
    const float exponent = v - threshold;
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)) *
                              static_cast<double>(ma));
}

float SmoothLinearProfile(_DeviceIntRec*, _DeviceVelocityRec* velocity, float v,
                          float threshold, float acceleration) {
    const float ma = velocity->minimumAcceleration;
    if (acceleration <= 1.0f) return 1.0f;
    const float n = (v - threshold) * (acceleration - 1.0f) * 0.5f;
    if (n < 0) return ma;
    // Only the lower half of the curve is used. At n = 2 both this and the line below give 1 + ma
    // with the same slope, so the pieces join smoothly.
    if (n < 2) return 2.0f * SCurve(n * 0.25f) + ma;
    return static_cast<float>(((n - 2.0f) * 2.0f) / kPi + 1.0 + ma);
}

float SmoothLimitedProfile(_DeviceIntRec*, _DeviceVelocityRec* velocity, float v,
                           float threshold, float acceleration) {
    const float ma = velocity->minimumAcceleration;
    // The zero test also protects the division below when v is negative. Halfway to a positive
    // threshold the factor is midway between ma and a.
    if (v >= threshold || threshold == 0) return acceleration;
    return (acceleration - ma) * SCurve(v / threshold) + ma;
}

}  // namespace travik
