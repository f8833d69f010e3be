// ConstantFunction ("constant:?cdgain=4&nosubpix=false"): a constant
// control-display gain in physical units. A gain of 1 moves the pointer on
// the display by the physical distance the device moved on the desk; counts
// become pixels through the device's counts per inch and the display's
// pixels per inch, both queried at every event.

#ifndef TRAVIK_FUNCTIONS_CONSTANTFUNCTION_H
#define TRAVIK_FUNCTIONS_CONSTANTFUNCTION_H

#include "travik/functions/TransferFunction.h"

namespace travik {

class ConstantFunction : public TransferFunction {
public:
    // Reads uri.query: "gain" (float), then "cdgain" (float, overrides
    // "gain"), "nosubpix" (bool). Missing keys keep gain 4 and the flag off;
    // values are not validated. Never throws. input and output are kept, not
    // owned.
    ConstantFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

    // Both remainders to 0.
    void clearState() override;
    // In single precision: k = (display ppi * gain) / device cpi, then per
    // axis f = d * k + remainder. With nosubpix set and |d| >= |f| the output
    // is d itself and the remainder 0; otherwise the output is floor(f) and
    // the remainder f - output, in [0, 1). When f is not finite (a resolution
    // of 0, a NaN display resolution) the output is 0 and the remainder 0;
    // beyond the int range the output saturates and the remainder is 0.
    // timestamp is ignored.
    void applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;
    // d * (gain * display ppi) / device cpi in double precision, unrounded;
    // remainders and the flag play no part. timestamp is ignored.
    void applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;
    // 'constant:?cdgain=...&nosubpix=...'; not expanded, "cdgain" only when
    // the gain is not 4 and 'nosubpix=true' only when the flag is set.
    URI getURI(bool expanded = false) const override;

    ~ConstantFunction() override;

private:
    float gain;           // display distance over device distance
    bool noSubPixel;      // a scaled count no larger than the raw one gives the raw one
    float remainderX;     // pixels carried to the next applyi, x axis
    float remainderY;     // pixels carried to the next applyi, y axis
    ZevozozuDevice* input;  // not owned
    DisplayDevice* output;  // not owned
};

}  // namespace travik

#endif
