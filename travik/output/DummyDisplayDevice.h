// DummyDisplayDevice: a display described entirely by its URI,
// 'dummy:?ppi=110&bw=1920&bh=1080&hz=60'.

#ifndef TRAVIK_OUTPUT_DUMMYDISPLAYDEVICE_H
#define TRAVIK_OUTPUT_DUMMYDISPLAYDEVICE_H

#include "travik/foundation/URI.h"
#include "travik/output/DisplayDevice.h"

namespace travik {

class DummyDisplayDevice : public DisplayDevice {
public:
    // Every member zero.
    DummyDisplayDevice();
    // Every member zero, then read from uri.query: "hz" (int); "bx", "by",
    // "bw", "bh" (float, pixels); "w", "h" (float, millimetres); "ppi", or
    // "dpi" when "ppi" is absent (double). Missing keys leave zero; values
    // are not validated.
    DummyDisplayDevice(URI uri);

    // bounds; defaultValue is ignored.
    Bounds getBounds(Bounds* defaultValue = nullptr) override;
    // size; defaultValue is ignored.
    Size getSize(Size* defaultValue = nullptr) override;
    // ppi when it is above 0 (stored through hppi and vppi as well), else
    // computed from bounds and size as the base does: NaN when size and
    // bounds are zero, infinite for a zero size and non-zero bounds.
    double getResolution(double* hppi = nullptr, double* vppi = nullptr,
                         double* defaultValue = nullptr) override;
    // refreshRate; defaultValue is ignored.
    double getRefreshRate(double* defaultValue = nullptr) override;
    // 'dummy:?hz=...' always, then "ppi" when above 0, then the pairs bx/by,
    // bw/bh and w/h, each pair when expanded or when either value is non-zero
    // (NaN counts as non-zero). Numbers have at most 6 significant digits.
    URI getURI(bool expanded = false) const override;

    ~DummyDisplayDevice() override;

    // The display's parameters. Public so that a program (or a test) can
    // play a display that changes; readers see the new values at their next
    // query.
    Bounds bounds;    // pixels
    Size size;        // millimetres
    int refreshRate;  // hertz, whole numbers only
    double ppi;       // pixels per inch; 0 or less: computed from bounds and size
};

}  // namespace travik

#endif
