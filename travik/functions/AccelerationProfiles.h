// Acceleration profiles of the predictable scheme (PredictableAcceleration.h)
// and the S-curve several of them share.
//
// A profile maps a velocity v (counts per ms, scaled; see
// PredictableAcceleration.h) to an acceleration factor, given the threshold
// th and the acceleration a = num/den of the pointer control, and, for some,
// the record's minimum acceleration ma. Arithmetic is single precision
// except where a comment says double; these rules decide the last bit of the
// factors and are kept on purpose.
//
// All profiles are pure functions of their arguments (any thread); device is
// never read and velocity only for its minimumAcceleration.

#ifndef TRAVIK_FUNCTIONS_ACCELERATIONPROFILES_H
#define TRAVIK_FUNCTIONS_ACCELERATIONPROFILES_H

#include "travik/functions/PredictableAcceleration.h"

namespace travik {

// The S-curve on [0, 1], from 0 to 1 with slope 0 at both ends:
//
//   1 |            ___---
//     |         _-'
//  .5 |        /
//     |     _-'
//   0 |---''
//     +-----------------
//     0       .5       1
//
// y = 2x - 1 (float), s = (y * sqrt(1 - y^2) + asin(y)) / pi + 0.5 with
// 1 - y^2 in float and the rest in double, rounded to float. s(0.25) ~ 0.1955.
// Outside [0, 1] the result is NaN.
float SCurve(float x);

// 1.
float NoProfile(_DeviceIntRec* device, _DeviceVelocityRec* velocity, float v, float threshold,
                float acceleration);

// a * v.
float LinearProfile(_DeviceIntRec* device, _DeviceVelocityRec* velocity, float v,
                    float threshold, float acceleration);

// v^((a - 1) / 2), the exponent computed in double and rounded to float, the
// power in double.
float PolynomialAccelerationProfile(_DeviceIntRec* device, _DeviceVelocityRec* velocity,
                                    float v, float threshold, float acceleration);

// SimpleSmoothProfile for th > 0, else PolynomialAccelerationProfile.
float ClassicProfile(_DeviceIntRec* device, _DeviceVelocityRec* velocity, float v,
                     float threshold, float acceleration);

// Below v = 1 rises from 0 (at v = 0) toward 1 along the S-curve; then 1 up
// to max(1, th) = t; then (a - 1) * s(v / t / a) + 1 until v / t reaches a;
// a beyond.
//
//   a |            ______
//     |         _-'
//   1 |  ______/
//     | /
//   0 |/
//     +--1-----t-----a*t---> v
float SimpleSmoothProfile(_DeviceIntRec* device, _DeviceVelocityRec* velocity, float v,
                          float threshold, float acceleration);

// ma up to th; above it ma * b^(v - th) with b = (a - 1) * 0.1 + 1 (the 0.1
// of float precision, b rounded to float), in double.
float PowerProfile(_DeviceIntRec* device, _DeviceVelocityRec* velocity, float v,
                   float threshold, float acceleration);

// 1 when a <= 1. Otherwise with n = (v - th) * (a - 1) / 2: ma below n = 0,
// 2 * s(n / 4) + ma up to n = 2, then a straight line of slope 2 / pi,
// (n - 2) * 2 / pi + 1 + ma.
float SmoothLinearProfile(_DeviceIntRec* device, _DeviceVelocityRec* velocity, float v,
                          float threshold, float acceleration);

// From ma at v = 0 along the S-curve to a at v = th, a from th on (and
// always a when th is 0).
float SmoothLimitedProfile(_DeviceIntRec* device, _DeviceVelocityRec* velocity, float v,
                           float threshold, float acceleration);

}  // namespace travik

#endif
