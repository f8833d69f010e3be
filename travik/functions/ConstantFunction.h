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
    // "gain"), "nosubpix" (bool); defaults and meanings in the README table
    // "Schemes and keys" (functionSchemes(), FunctionSchemes.h). Values are
    // not validated. Never throws. input and output are kept, not owned.
    ConstantFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

    // Both remainders to 0.
    void clearState() override;
    // Whole pixels, computed in single precision: per axis, the count times
    // gain * display ppi / device cpi plus the axis's remainder, floored,
    // with the fraction (in [0, 1)) carried to the next call. With nosubpix
    // set, an axis whose pixels would be no more than its counts gives the
    // counts themselves and drops its remainder. A result that is not finite
    // (a resolution of 0, a NaN display resolution) gives 0 pixels and no
    // remainder; beyond the int range the output saturates and the remainder
    // is 0. timestamp is ignored.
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
