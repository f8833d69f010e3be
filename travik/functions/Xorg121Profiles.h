// Acceleration profiles of the X server 1.21's predictable scheme
// (Xorg121Acceleration.h), and the S-curve they share.
//
// The selection and the formulas are those of the older server's profiles
// (AccelerationProfiles.h); what differs is the arithmetic: everything here
// is double precision without any rounding to float, and the power profile's
// base uses the double 0.1. On the defaults these change the 9th decimal of
// most accelerated motions, and the power profile's by up to pixels.
//
// A profile maps a velocity v (counts per ms times velocity scaling and
// constant acceleration) to an acceleration factor, given the threshold th
// and the acceleration a = num/den of the pointer control, and the minimum
// acceleration ma. All are pure functions (any thread).

#ifndef TRAVIK_FUNCTIONS_XORG121PROFILES_H
#define TRAVIK_FUNCTIONS_XORG121PROFILES_H

namespace travik {

class Xorg121Profiles {
public:
    // A profile: (v, th, a, ma) to a factor.
    typedef double (*Profile)(double v, double threshold, double acceleration,
                              double minimumAcceleration);

    // The profile of a number: -1 None, 0 Classic, 2 Polynomial,
    // 3 SmoothLinear, 4 SimpleSmooth, 5 Power, 6 Linear, 7 SmoothLimited.
    // Null for any other number, 1 included: the server 1.21 has no
    // device-specific profile for a mouse and refuses it.
    static Profile byNumber(int number);

    // The S-curve on [0, 1], from 0 to 1 with slope 0 at both ends: with
    // y = 2x - 1, s = 0.5 + (y * sqrt(1 - y^2) + asin(y)) / pi.
    // s(0.25) = 0.1955011094778853. NaN outside [0, 1].
    static double SCurve(double x);

    // 1.
    static double None(double v, double threshold, double acceleration, double ma);
    // a * v.
    static double Linear(double v, double threshold, double acceleration, double ma);
    // v^((a - 1) / 2).
    static double Polynomial(double v, double threshold, double acceleration, double ma);
    // SimpleSmooth for th > 0, else Polynomial.
    static double Classic(double v, double threshold, double acceleration, double ma);
    // Below v = 1: 2 s(0.5 + 0.5 v) - 1. Then 1 up to t = max(th, 1); then
    // 1 + s(v / t / a) (a - 1) until v / t reaches a; a beyond.
    //
    //   a |            ______
    //     |         _-'
    //   1 |  ______/
    //     | /
    //   0 |/
    //     +--1-----t-----a*t---> v
    static double SimpleSmooth(double v, double threshold, double acceleration, double ma);
    // ma up to th; above it ma * b^(v - th) with b = (a - 1) * 0.1 + 1.
    static double Power(double v, double threshold, double acceleration, double ma);
    // 1 when a <= 1. Otherwise with n = (v - th) (a - 1) / 2: ma below n = 0,
    // 2 s(n / 4) + ma up to n = 2, then the line (n - 2) 2 / pi + 1 + ma.
    static double SmoothLinear(double v, double threshold, double acceleration, double ma);
    // a from v = th on (always when th is 0); below, ma + s(v / th) (a - ma).
    static double SmoothLimited(double v, double threshold, double acceleration, double ma);
};

}  // namespace travik

#endif
