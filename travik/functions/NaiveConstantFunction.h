// NaiveConstantFunction ("naive:?cdgain=1"): multiplies device counts by the
// gain and nothing else: no physical units, no carried remainder, no state.

#ifndef TRAVIK_FUNCTIONS_NAIVECONSTANTFUNCTION_H
#define TRAVIK_FUNCTIONS_NAIVECONSTANTFUNCTION_H

#include "travik/functions/TransferFunction.h"

namespace travik {

class NaiveConstantFunction : public TransferFunction {
public:
    // Reads uri.query: "gain" (float), then "cdgain" (float, overrides
    // "gain"); default gain 1. Never throws. The devices are not used.
    NaiveConstantFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

    // Nothing to forget.
    void clearState() override;
    // float(d) * gain in single precision, truncated toward zero; beyond the
    // int range it saturates, and NaN (a NaN gain) gives 0. timestamp is
    // ignored.
    void applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;
    // float(d) * gain in single precision, widened. timestamp is ignored.
    void applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;
    // Always 'naive:?cdgain=<gain>', expanded or not.
    URI getURI(bool expanded = false) const override;

    ~NaiveConstantFunction() override;

private:
    float gain;  // pixels per count
};

}  // namespace travik

#endif
