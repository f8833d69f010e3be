// The "ppi" key of the displays that take one (dummy:, wayland:): a fixed resolution when it is
// above 0, else the base class's computation from bounds and size.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_OUTPUT_FIXEDRESOLUTIONPRIVATE_H
#define TRAVIK_OUTPUT_FIXEDRESOLUTIONPRIVATE_H

#include "travik/output/DisplayDevice.h"

namespace travik {
namespace detail {

// ppi, stored through hppi and vppi as well, when ppi > 0; else DisplayDevice::getResolution
// of display (not its override).
inline double fixedOrComputedResolution(DisplayDevice& display, double ppi, double* hppi,
                                        double* vppi) {
    if (ppi > 0) {
        if (hppi) *hppi = ppi;
        if (vppi) *vppi = ppi;
        return ppi;
    }
    return display.DisplayDevice::getResolution(hppi, vppi, nullptr);
}

}  // namespace detail
}  // namespace travik

#endif
