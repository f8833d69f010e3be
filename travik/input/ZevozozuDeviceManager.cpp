#include "travik/input/ZevozozuDeviceManager.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <sstream>

#include "travik/input/PlatformInputPrivate.h"
#include "travik/input/SystemZevozozuDevice.h"

namespace travik {

std::atomic<ZevozozuDeviceManager*> ZevozozuDeviceManager::singleManager(nullptr);

ZevozozuDeviceManager::ZevozozuDeviceData::~ZevozozuDeviceData() {}

bool ZevozozuDeviceManager::CallbackInfo::operator<(const CallbackInfo& other) const {
    const std::uintptr_t mine = reinterpret_cast<std::uintptr_t>(context);
    const std::uintptr_t theirs = reinterpret_cast<std::uintptr_t>(other.context);
    if (mine != theirs) return mine < theirs;
    // Function pointers have no built-in order; std::less gives a total one.
    return std::less<DeviceUpdateCallback>()(function, other.function);
}

ZevozozuDeviceManager* ZevozozuDeviceManager::get() {
    ZevozozuDeviceManager* manager = singleManager.load(std::memory_order_acquire);
    if (manager) return manager;
    // One construction even when the application, the event thread and the
    // reader threads ask at once; the others wait here until it is done. A
    // construction that throws leaves the flag unset, so a later call retries.
    static std::once_flag created;
    std::call_once(created, [] {
        singleManager.store(detail::createPlatformManager(), std::memory_order_release);
    });
    return singleManager.load(std::memory_order_acquire);
}

ZevozozuDeviceManager::ZevozozuDeviceManager() : debugLevel(0) {}

ZevozozuDeviceManager::~ZevozozuDeviceManager() {
    std::lock_guard<std::mutex> lock(stateMutex);
    candidates.clear();
    callbackInfos.clear();
    descriptors.clear();
    devices.clear();
    unreadable.clear();
}

// ---- Listeners ----

void ZevozozuDeviceManager::addDeviceUpdateCallback(DeviceUpdateCallback function, void* context) {
    std::lock_guard<std::mutex> lock(stateMutex);
    callbackInfos.insert(CallbackInfo{function, context});
}

void ZevozozuDeviceManager::removeDeviceUpdateCallback(DeviceUpdateCallback function,
                                                       void* context) {
    const CallbackInfo info{function, context};
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(stateMutex);
    callbackInfos.erase(info);
    // The caller may free the context on return: wait until no other thread
    // is still inside this listener (its own thread is, when it removes
    // itself, and must not wait for itself).
    callbackFinished.wait(lock, [&] {
        return std::none_of(runningListeners.begin(), runningListeners.end(),
                            [&](const std::pair<CallbackInfo, std::thread::id>& running) {
                                return running.first == info && running.second != self;
                            });
    });
}

void ZevozozuDeviceManager::callCallbackFunctions(std::unique_lock<std::mutex>& lock,
                                                  const ZevozozuDeviceDescriptor& descriptor,
                                                  bool wasAdded) {
    // The set is walked live, by position after the last listener called, so
    // that a listener removed meanwhile is not called and one added meanwhile
    // is called when its turn comes.
    auto next = callbackInfos.begin();
    while (next != callbackInfos.end()) {
        const CallbackInfo info = *next;
        const std::pair<CallbackInfo, std::thread::id> running(info, std::this_thread::get_id());
        runningListeners.push_back(running);
        lock.unlock();
        // A listener runs on a library thread: an exception it lets escape
        // would end the host program, so it ends here with one line.
        try {
            info.function(info.context, descriptor, wasAdded);
        } catch (const std::exception& error) {
            std::cerr << "ZevozozuDeviceManager: a device listener failed on " << descriptor.uri
                      << ": " << error.what() << std::endl;
        } catch (...) {
            std::cerr << "ZevozozuDeviceManager: a device listener failed on " << descriptor.uri
                      << ": an exception that is no std::exception" << std::endl;
        }
        lock.lock();
        runningListeners.erase(
            std::find(runningListeners.begin(), runningListeners.end(), running));
        callbackFinished.notify_all();
        next = callbackInfos.upper_bound(info);
    }
}

// ---- Descriptors ----

void ZevozozuDeviceManager::addDescriptor(std::unique_lock<std::mutex>& lock,
                                          const ZevozozuDeviceDescriptor& descriptor) {
    descriptors.insert(descriptor);  // an element with the same URI text is kept
    callCallbackFunctions(lock, descriptor, true);
}

void ZevozozuDeviceManager::removeDescriptor(std::unique_lock<std::mutex>& lock,
                                             const ZevozozuDeviceDescriptor& descriptor) {
    auto found = descriptors.find(descriptor);
    if (found == descriptors.end()) return;
    const ZevozozuDeviceDescriptor stored = *found;
    descriptors.erase(found);
    callCallbackFunctions(lock, stored, false);
}

std::size_t ZevozozuDeviceManager::getDescriptorCount() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return descriptors.size();
}

std::vector<ZevozozuDeviceDescriptor> ZevozozuDeviceManager::getDescriptors() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return std::vector<ZevozozuDeviceDescriptor>(descriptors.begin(), descriptors.end());
}

std::vector<UnreadableDevice> ZevozozuDeviceManager::unreadableDevices() const {
    std::vector<UnreadableDevice> list;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        for (const auto& entry : unreadable) list.push_back(entry.second);
    }
    // The keys are the platform's; the order is that of the attached list.
    std::sort(list.begin(), list.end(), [](const UnreadableDevice& a, const UnreadableDevice& b) {
        return a.descriptor < b.descriptor;
    });
    return list;
}

bool ZevozozuDeviceManager::recordUnreadable(const std::string& key,
                                             const UnreadableDevice& device) {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto found = unreadable.find(key);
    const bool news = found == unreadable.end() || found->second.reason != device.reason;
    unreadable[key] = device;
    return news;
}

bool ZevozozuDeviceManager::forgetUnreadable(const std::string& key) {
    std::lock_guard<std::mutex> lock(stateMutex);
    return unreadable.erase(key) != 0;
}

// ---- Records ----

void ZevozozuDeviceManager::registerDevice(std::string key, ZevozozuDeviceData* data) {
    std::unique_lock<std::mutex> lock(stateMutex);
    // A device that could not be used before and now can: it is attached.
    unreadable.erase(key);
    devices[key] = data;
    // A copy: the listeners run without the lock.
    const ZevozozuDeviceDescriptor descriptor = *data;
    addDescriptor(lock, descriptor);
    matchCandidates();
    if (debugLevel > 0) printDeviceInfo(data, true);
}

bool ZevozozuDeviceManager::unregisterDevice(std::string key) {
    std::unique_lock<std::mutex> lock(stateMutex);
    auto found = devices.find(key);
    if (found == devices.end()) return false;
    ZevozozuDeviceData* data = found->second;
    const ZevozozuDeviceDescriptor descriptor = *data;
    // Listeners hear of the removal while the bound devices are still bound.
    removeDescriptor(lock, descriptor);
    // Only the record's own platform thread unregisters it, so it is still
    // here after the listeners ran; its list may have changed meanwhile.
    for (SystemZevozozuDevice* device : data->zevozozuList) {
        device->active = false;
        candidates.push_back(device);
    }
    if (debugLevel > 0) printDeviceInfo(data, false);
    devices.erase(key);
    delete data;
    // "any" devices move to another fitting device at once.
    matchCandidates();
    return true;
}

bool ZevozozuDeviceManager::isRegistered(const std::string& key) const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return devices.count(key) != 0;
}

int ZevozozuDeviceManager::currentDebugLevel() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return debugLevel;
}

ZevozozuDeviceManager::ZevozozuDeviceData* ZevozozuDeviceManager::findDataForDevice(
    SystemZevozozuDevice* device) {
    for (auto& entry : devices) {
        if (entry.second->uri == device->uri) return entry.second;
    }
    return nullptr;
}

void ZevozozuDeviceManager::printDeviceInfo(ZevozozuDeviceData* data, bool added) {
    const char* prefix = added ? (data->zevozozuList.empty() ? "  " : "+ ") : "- ";
    // Formatted apart: switching std::cerr to hexadecimal would race with
    // other threads writing to it.
    std::ostringstream line;
    line << prefix << data->uri.asString() << " [vend:0x" << std::hex << data->vendorID
         << ", prod:0x" << data->productID << std::dec << " - " << data->vendor << " "
         << data->product << "]\n";
    std::cerr << line.str() << std::flush;
}

// ---- System devices and matching ----

void ZevozozuDeviceManager::addZevozozuDevice(SystemZevozozuDevice* device) {
    std::lock_guard<std::mutex> lock(stateMutex);
    candidates.push_back(device);
    matchCandidates();
    if (debugLevel == 0 && device->debugLevel != 0) {
        for (auto& entry : devices) printDeviceInfo(entry.second, true);
    }
    debugLevel = std::max(debugLevel, device->debugLevel);
}

void ZevozozuDeviceManager::removeZevozozuDevice(SystemZevozozuDevice* device) {
    std::unique_lock<std::mutex> lock(stateMutex);
    waitUntilNotInCallback(device, lock);
    detachZevozozuDevice(device);
}

void ZevozozuDeviceManager::detachZevozozuDevice(SystemZevozozuDevice* device) {
    // The record the device is bound to (there is at most one, and it is the
    // one findDataForDevice finds for a bound device).
    for (auto& entry : devices) {
        ZevozozuDeviceData* data = entry.second;
        auto& list = data->zevozozuList;
        list.remove(device);
        // Removed by its own callback: dispatchReport must not touch it again.
        if (data->deviceInCallback == device) data->deviceInCallback = nullptr;
    }
    candidates.remove(device);
}

bool ZevozozuDeviceManager::callbackRunsElsewhere(SystemZevozozuDevice* device) const {
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& entry : devices) {
        const ZevozozuDeviceData* data = entry.second;
        if (data->deviceInCallback == device && data->callbackThread != self) return true;
    }
    return false;
}

void ZevozozuDeviceManager::waitUntilNotInCallback(SystemZevozozuDevice* device,
                                                   std::unique_lock<std::mutex>& lock) {
    callbackFinished.wait(lock, [&] { return !callbackRunsElsewhere(device); });
}

void ZevozozuDeviceManager::matchCandidates() {
    convertAnyCandidates();
    for (auto& entry : devices) {
        ZevozozuDeviceData* data = entry.second;
        for (auto candidate = candidates.begin(); candidate != candidates.end();) {
            SystemZevozozuDevice* device = *candidate;
            if (device->uri == data->uri) {
                candidate = candidates.erase(candidate);
                activateDevice(device, data);
                processMatching(data, device);
            } else {
                ++candidate;
            }
        }
    }
}

void ZevozozuDeviceManager::convertAnyCandidates() {
    for (SystemZevozozuDevice* device : candidates) {
        if (!device->anyURI.asString().empty()) device->uri = anyToSpecificLocked(device->anyURI);
    }
}

void ZevozozuDeviceManager::activateDevice(SystemZevozozuDevice* device, ZevozozuDeviceData* data) {
    data->zevozozuList.push_back(device);
    device->active = true;
    device->productID = data->productID;
    device->vendorID = data->vendorID;
    device->vendor = data->vendor;
    device->product = data->product;
}

// ---- Reports ----

void ZevozozuDeviceManager::dispatchReport(ZevozozuDeviceData* data, TimeStamp::nanotime readTime,
                                           TimeStamp::nanotime frameTime, int dx, int dy,
                                           int buttons) {
    std::unique_lock<std::mutex> lock(stateMutex);
    // The devices bound when the report came; each is checked again before
    // its turn, since an earlier callback may have removed it. The copy goes
    // into a buffer of this thread that keeps its capacity, so that a report
    // allocates nothing while the manager's lock is held. Only reader threads
    // dispatch, one report at a time, and a callback cannot dispatch again on
    // the same thread, so the buffer is never in use twice.
    thread_local std::vector<SystemZevozozuDevice*> bound;
    bound.assign(data->zevozozuList.begin(), data->zevozozuList.end());
    for (SystemZevozozuDevice* device : bound) {
        const auto& list = data->zevozozuList;
        if (std::find(list.begin(), list.end(), device) == list.end()) continue;
        // Each device takes the time its own "clock" asks for.
        const TimeStamp::nanotime timestamp =
            device->kernelTime && frameTime != TimeStamp::undef ? frameTime : readTime;
        device->registerTimestamp(timestamp);
        const ZevozozuCallback function = device->callback;
        void* const context = device->callbackContext;
        if (!function) continue;
        data->deviceInCallback = device;
        data->callbackThread = std::this_thread::get_id();
        lock.unlock();
        // As for listeners: a callback's exception must not end the reader
        // thread (and with it the host program). A callback that fails at
        // every report is reported once per reader thread, not per report.
        thread_local bool failureReported = false;
        try {
            // The record's frames may carry more buttons than this device reports.
            function(context, timestamp, dx, dy, buttons & device->reportedButtons);
        } catch (const std::exception& error) {
            if (!failureReported)
                std::cerr << "ZevozozuDeviceManager: the callback of a device bound to "
                          << data->uri << " failed: " << error.what() << std::endl;
            failureReported = true;
        } catch (...) {
            if (!failureReported)
                std::cerr << "ZevozozuDeviceManager: the callback of a device bound to "
                          << data->uri << " failed: an exception that is no std::exception"
                          << std::endl;
            failureReported = true;
        }
        lock.lock();
        data->deviceInCallback = nullptr;
        callbackFinished.notify_all();
    }
}

// ---- URI forms ----

URI ZevozozuDeviceManager::anyToSpecific(const URI& uri) const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return anyToSpecificLocked(uri);
}

URI ZevozozuDeviceManager::anyToSpecificLocked(const URI& uri) const {
    if (uri.scheme != "any") {
        std::cerr << "ZevozozuDeviceManager::anyToSpecific: URI scheme must be \"any\""
                  << std::endl;
        return uri;
    }
    int vendor = -1;
    int product = -1;
    URI::getQueryArg(uri.query, "vendor", &vendor);
    URI::getQueryArg(uri.query, "product", &product);
    for (const ZevozozuDeviceDescriptor& descriptor : descriptors) {
        const bool vendorFits = vendor == -1 || descriptor.vendorID == vendor;
        const bool productFits = product == -1 || descriptor.productID == product;
        if (vendorFits && productFits) return descriptor.uri;
    }
    // No record can equal an "any" URI, so the device stays a candidate.
    return uri;
}

URI ZevozozuDeviceManager::generalizeAny(const URI& uri) const {
    int vendor = -1;
    int product = -1;
    URI::getQueryArg(uri.query, "vendor", &vendor);
    URI::getQueryArg(uri.query, "product", &product);
    URI result = uri;
    result.generalize();
    if (vendor != -1) URI::addQueryArg(result.query, "vendor", vendor);
    if (product != -1) URI::addQueryArg(result.query, "product", product);
    return result;
}

URI ZevozozuDeviceManager::generalizeSpecific(const URI& uri) const {
    URI result = uri;
    result.generalize();
    return result;
}

}  // namespace travik
