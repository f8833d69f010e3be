// DummyZevozozuDevice: a zevozozu device described entirely by its URI,
// 'dummy:?cpi=800&hz=1000'. It never reports motion; it stands in where no
// real device is at hand or where only a device's parameters matter.

#ifndef TRAVIK_INPUT_DUMMYZEVOZOZUDEVICE_H
#define TRAVIK_INPUT_DUMMYZEVOZOZUDEVICE_H

#include "travik/foundation/URI.h"
#include "travik/input/ZevozozuDevice.h"

namespace travik {

class DummyZevozozuDevice : public ZevozozuDevice {
public:
    // Settings from uri.query, read as ints (automatic base, so '0800' reads
    // as 0): "hz"; "cpi", or "dpi" when "cpi" is absent. Missing keys keep
    // the defaults; values are not validated.
    DummyZevozozuDevice(URI uri);

    // cpi; defaultValue is ignored.
    double getResolution(double* defaultValue = nullptr) const override;
    // hz; defaultValue is ignored.
    double getUpdateFrequency(double* defaultValue = nullptr) const override;
    // 'dummy:?hz=...&cpi=...', each key only when expanded or when it differs
    // from its default; crossplatform is ignored.
    URI getURI(bool expanded = false, bool crossplatform = false) const override;
    // Ignored: the device never calls a callback.
    void setZevozozuCallback(ZevozozuCallback callback, void* context) override;

    ~DummyZevozozuDevice() override;

    // The device's parameters. Public so that a program (or a test) can play
    // a device whose resolution or rate changes; readers see the new value at
    // their next query. Not synchronised: change them only from the thread
    // that uses the device.
    int cpi;  // counts per inch, default 400
    int hz;   // reports per second, default 125
};

}  // namespace travik

#endif
