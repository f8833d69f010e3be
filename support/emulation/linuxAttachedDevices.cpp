/*
 * Makes the device manager's list something a caller can wait on. Each wait polls a fresh snapshot
 * of the listed URIs, so no listener is registered and no state kept here. unplugAll uses the same
 * polling to pace its removals.
 */
#include "linuxAttachedDevices.h"

#include <algorithm>
#include <thread>

#include "travik/input/ZevozozuDeviceManager.h"

namespace travik {
namespace emulation {

// Before C++17 a static constexpr member needs this definition once it is odr-used, as copying it
// into a by-value parameter does.
constexpr std::chrono::milliseconds linuxAttachedDevices::kPatience;

bool linuxAttachedDevices::waitUntil(const std::function<bool()>& predicate,
                                     std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!predicate()) {
        // A last look, so that a condition that came true during the final sleep still counts.
        if (std::chrono::steady_clock::now() > deadline) return predicate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<std::string> linuxAttachedDevices::uris() {
    std::vector<std::string> texts;
    for (const ZevozozuDeviceDescriptor& descriptor :
         ZevozozuDeviceManager::get()->getDescriptors()) {
        texts.push_back(descriptor.uri.asString());
    }
    return texts;
}

bool linuxAttachedDevices::waitFor(const std::string& uri, bool present) {
    return waitUntil([&] {
        const std::vector<std::string> texts = uris();
        return (std::find(texts.begin(), texts.end(), uri) != texts.end()) == present;
    });
}

bool linuxAttachedDevices::unplugAll(linuxTestbed& testbed, std::vector<std::string>* stuck) {
    bool inTime = true;
    for (const std::string& name : testbed.plugged()) {
        const std::size_t before = uris().size();
        testbed.unplug(testbed.loaded(name));
        if (!waitUntil([&] { return uris().size() < before; })) {
            inTime = false;
            if (stuck) stuck->push_back(name);
        }
    }
    // The final wait runs even after a late fixture, but one late fixture already makes the result
    // false.
    return waitUntil([] { return uris().empty(); }) && inTime;
}

}  // namespace emulation
}  // namespace travik
