// The older server's routines as XorgFunction's engine (XorgEnginePrivate.h).

#include <cstdint>
#include <memory>

#include "travik/foundation/TimeDifferencePrivate.h"
#include "travik/functions/PointerAcceleration.h"
#include "travik/functions/XorgEnginePrivate.h"

namespace travik {
namespace detail {

namespace {

// Releases a device record made by createDevice.
struct DeviceRecordDeleter {
    void operator()(_DeviceIntRec* device) const { destroyDevice(device); }
};
using DeviceRecordPointer = std::unique_ptr<_DeviceIntRec, DeviceRecordDeleter>;

// Inherits applyd, which calls applyi, so using both for one event would run the scheme twice.
class XorgDeviceRecordEngine final : public XorgEngine {
public:
    explicit XorgDeviceRecordEngine(const XorgSettings& settings)
        : settings(settings), device(makeDevice()) {}

    // The replacement is created before the assignment releases the old device, so device always
    // owns a record.
    void clearState() override { device = makeDevice(); }

    void applyi(int dx, int dy, TimeStamp::nanotime origin, TimeStamp::nanotime t,
                int* dxPixels, int* dyPixels) override {
        const XorgNormalization* normalization = settings.normalization;
        // Both axes are rewritten in place by each step. Input normalisation has to come first
        // because the scheme works on normalised counts, and output normalisation last because it
        // scales the resulting pixels.
        int values[2] = {dx, dy};
        if (normalization) normalization->normalizeInput(&values[0], &values[1]);

        _DeviceIntRec* record = device.get();
        // Without a scheme routine the counts pass through unaccelerated, though still normalised
        // on both sides.
        if (record->acceleration && record->acceleration->schemeRoutine)
            record->acceleration->schemeRoutine(record, 0, 2, values,
                                                millisecondsTruncatedWrapping(t, origin));

        if (normalization) normalization->normalizeOutput(&values[0], &values[1]);
        *dxPixels = values[0];
        *dyPixels = values[1];
    }

private:
    DeviceRecordPointer makeDevice() const {
        return DeviceRecordPointer(createDevice(
            settings.num, settings.den, settings.threshold, settings.scheme, settings.profile,
            settings.velocityScaling, settings.constantAcceleration,
            settings.minimumAcceleration));
    }

    // Declared before device because members are initialised in declaration order and makeDevice
    // reads these settings during construction. The copy also lets clearState rebuild the device
    // later, but it copies only the normalization pointer, not the rules behind it.
    const XorgSettings settings;
    DeviceRecordPointer device;  // never null
};

}  // namespace

std::unique_ptr<XorgEngine> makeDeviceRecordEngine(const XorgSettings& settings) {
    return std::unique_ptr<XorgEngine>(new XorgDeviceRecordEngine(settings));
}

}  // namespace detail
}  // namespace travik
