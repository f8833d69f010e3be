#include "travik/input/linuxZevozozuDevice.h"

#include "travik/input/PlatformInputPrivate.h"
#include "travik/input/ZevozozuDeviceManager.h"

namespace travik {

// The input folder's platform hook (PlatformInputPrivate.h).
SystemZevozozuDevice* detail::createPlatformDevice(const URI& uri) {
    return new linuxZevozozuDevice(uri);
}

linuxZevozozuDevice::linuxZevozozuDevice(URI given)
    : SystemZevozozuDevice(given), seize(false), detectedFrequency(-1.0) {
    URI::getQueryArg(given.query, "seize", &seize);
    manager->addZevozozuDevice(this);
}

linuxZevozozuDevice::~linuxZevozozuDevice() {
    // While the object is still whole: a callback running on another thread
    // may still ask it for its frequency until the removal returns.
    manager->removeZevozozuDevice(this);
}

double linuxZevozozuDevice::getUpdateFrequency(double* defaultValue) const {
    if (updateFrequency > 0) return updateFrequency;
    const double detected = detectedFrequency.load();
    if (detected > 0) return detected;
    return SystemZevozozuDevice::getUpdateFrequency(defaultValue);
}

URI linuxZevozozuDevice::getURI(bool expanded, bool crossplatform) const {
    URI result = SystemZevozozuDevice::getURI(expanded, crossplatform);
    if (expanded || seize) URI::addQueryArg(result.query, "seize", seize ? 1 : 0);
    if (expanded || !kernelTime) {
        URI::addQueryArg(result.query, "clock", std::string(kernelTime ? "kernel" : "read"));
    }
    return result;
}

}  // namespace travik
