#include "travik/input/SystemZevozozuDevice.h"

#include <mutex>

#include "travik/input/ZevozozuDeviceManager.h"

namespace travik {

namespace {

// Used when neither the URI nor the caller gives a value.
const double kDefaultResolutionCpi = 400.0;
const double kDefaultUpdateFrequencyHz = 125.0;

// The bits of the callback's buttons: left, right and middle; with "buttons" 5 also side (8)
// and extra (16).
const int kThreeButtons = 1 | 2 | 4;
const int kFiveButtons = kThreeButtons | 8 | 16;

int reportedButtonsOf(const URI& uri) {
    int count = 3;
    URI::getQueryArg(uri.query, "buttons", &count);
    return count == 5 ? kFiveButtons : kThreeButtons;
}

// "clock": only "read" asks for the read time; the key's check names any other value.
bool kernelTimeOf(const URI& uri) {
    std::string clock;
    URI::getQueryArg(uri.query, "clock", &clock);
    return clock != "read";
}

}  // namespace

SystemZevozozuDevice::SystemZevozozuDevice(URI given)
    : manager(ZevozozuDeviceManager::get()),
      uri(given),
      resolution(-1.0),
      updateFrequency(-1.0),
      reportedButtons(reportedButtonsOf(given)),
      kernelTime(kernelTimeOf(given)),
      vendorID(0),
      productID(0),
      debugLevel(0),
      callback(nullptr),
      callbackContext(nullptr),
      active(false) {
    URI::getQueryArg(given.query, "cpi", &resolution);
    URI::getQueryArg(given.query, "hz", &updateFrequency);
    URI::getQueryArg(given.query, "debugLevel", &debugLevel);
    if (given.scheme != "any") {
        uri = manager->generalizeSpecific(given);
    } else {
        // uri keeps the whole argument until the first matching pass.
        anyURI = manager->generalizeAny(given);
        URI::getQueryArg(given.query, "vendor", &vendorID);
        URI::getQueryArg(given.query, "product", &productID);
    }
}

SystemZevozozuDevice::~SystemZevozozuDevice() {
    // The platform class removes the object first, while it is still whole;
    // this second call is then a no-op, and covers other subclasses.
    manager->removeZevozozuDevice(this);
}

bool SystemZevozozuDevice::isActive() const { return active.load(); }

int SystemZevozozuDevice::getVendorID() const {
    std::lock_guard<std::mutex> lock(manager->stateMutex);
    return vendorID;
}

std::string SystemZevozozuDevice::getVendor() const {
    std::lock_guard<std::mutex> lock(manager->stateMutex);
    return vendor;
}

int SystemZevozozuDevice::getProductID() const {
    std::lock_guard<std::mutex> lock(manager->stateMutex);
    return productID;
}

std::string SystemZevozozuDevice::getProduct() const {
    std::lock_guard<std::mutex> lock(manager->stateMutex);
    return product;
}

double SystemZevozozuDevice::getResolution(double* defaultValue) const {
    if (resolution > 0) return resolution;
    if (defaultValue) return *defaultValue;
    return kDefaultResolutionCpi;
}

double SystemZevozozuDevice::getUpdateFrequency(double* defaultValue) const {
    if (updateFrequency > 0) return updateFrequency;
    const double estimated = estimatedUpdateFrequency();
    if (estimated > 0) return estimated;
    if (defaultValue) return *defaultValue;
    return kDefaultUpdateFrequencyHz;
}

URI SystemZevozozuDevice::getURI(bool expanded, bool crossplatform) const {
    URI result;
    int level;
    {
        std::lock_guard<std::mutex> lock(manager->stateMutex);
        result = uri;
        level = debugLevel;
    }
    // The getters below take the lock themselves, and are called through
    // their virtual slots so that a subclass supplies the written values.
    if (crossplatform) {
        if (!anyURI.scheme.empty()) {
            result = anyURI;
        } else {
            const int vendorNumber = getVendorID();
            if (vendorNumber != 0) URI::addQueryArg(result.query, "vendor", vendorNumber);
            const int productNumber = getProductID();
            if (productNumber != 0) URI::addQueryArg(result.query, "product", productNumber);
        }
    }
    if (expanded || level != 0) URI::addQueryArg(result.query, "debugLevel", level);
    if (expanded || resolution > 0) URI::addQueryArg(result.query, "cpi", getResolution(nullptr));
    if (expanded || updateFrequency > 0) {
        URI::addQueryArg(result.query, "hz", getUpdateFrequency(nullptr));
    }
    if (expanded || reportedButtons == kFiveButtons) {
        URI::addQueryArg(result.query, "buttons", reportedButtons == kFiveButtons ? 5 : 3);
    }
    return result;
}

void SystemZevozozuDevice::setZevozozuCallback(ZevozozuCallback function, void* context) {
    std::unique_lock<std::mutex> lock(manager->stateMutex);
    // The caller may free the old context once this returns.
    manager->waitUntilNotInCallback(this, lock);
    callback = function;
    callbackContext = context;
}

void SystemZevozozuDevice::setDebugLevel(int level) {
    std::lock_guard<std::mutex> lock(manager->stateMutex);
    debugLevel = level;
}

}  // namespace travik
