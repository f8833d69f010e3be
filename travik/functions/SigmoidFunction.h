// SigmoidFunction ("sigmoid:?gmin=1&gmax=6&v1=0.05&v2=0.2"): a gain that
// depends on the device's physical speed.
//
//   gain
//   gmax |              ________
//        |             /
//        |            /
//   gmin |___________/
//        +-----------+--+-------- speed (m/s)
//                   v1  v2
//
// The speed is the length of the current displacement, converted to metres
// through the device's counts per inch, times the device's update frequency
// (one displacement per update interval); event time stamps are not used.
// The gain becomes a counts-to-pixels factor through the device's and the
// display's resolutions, and the integer path carries sub-pixel remainders,
// discarded when the motion reverses on an axis.

#ifndef TRAVIK_FUNCTIONS_SIGMOIDFUNCTION_H
#define TRAVIK_FUNCTIONS_SIGMOIDFUNCTION_H

#include "travik/functions/TransferFunction.h"

namespace travik {

class SigmoidFunction : public TransferFunction {
public:
    // Reads uri.query: "nosubpix" (bool), "gmin", "gmax" (float, gains),
    // "v1", "v2" (float, m/s); defaults and meanings in the README table
    // "Schemes and keys" (functionSchemes(), FunctionSchemes.h). Never
    // throws: a scheme other than "sigmoid", gmin > gmax and v1 > v2 are each
    // reported with one line on the standard error stream, and the values are
    // used as read. input and output are kept, not owned.
    SigmoidFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

    // Forgets the last counts and the remainders.
    void clearState() override;
    // Whole pixels, computed in single precision: per axis, the count times
    // the gain for the speed of this displacement (as pixels per count
    // through the display's ppi and the device's cpi) plus the axis's
    // remainder, floored; unless nosubpix is set the fraction is carried to
    // the next call. A non-zero count whose sign differs from the axis's last
    // non-zero count (0 counts as negative) first discards that axis's
    // remainder. A result that is not finite (a device or display resolution
    // of 0 or NaN) gives 0 pixels and no remainder; beyond the int range the
    // output saturates and the remainder is 0. timestamp is ignored.
    void applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;
    // The same gain in double precision, unrounded, in pixels; the last
    // counts, remainders and nosubpix play no part. timestamp is ignored.
    void applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;
    // 'sigmoid:?gmin=..&gmax=..&v1=..&v2=..&nosubpix=..'; not expanded, only
    // the values that differ from their defaults, and 'nosubpix=true' only
    // when the flag is set.
    URI getURI(bool expanded = false) const override;

    ~SigmoidFunction() override;

private:
    // (gmax - gmin) / (v2 - v1) in single precision, gain per m/s.
    float rampSlope() const;

    float minimumGain;  // gain at and below lowSpeed
    float maximumGain;  // gain at and above highSpeed
    float lowSpeed;     // metres per second
    float highSpeed;    // metres per second
    bool noSubPixel;    // carry no remainder in applyi
    int lastDx;         // last non-zero x count
    int lastDy;         // last non-zero y count
    float remainderX;   // pixels carried to the next applyi, x axis
    float remainderY;   // pixels carried to the next applyi, y axis
    ZevozozuDevice* input;  // not owned
    DisplayDevice* output;  // not owned
};

}  // namespace travik

#endif
