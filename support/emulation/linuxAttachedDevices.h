// linuxAttachedDevices: what the library's device manager lists, and waits on it, for the
// programs that drive the emulated machine (tests, the Java test helper). The first call
// starts the manager: create the testbed before.
//
// Any thread.

#ifndef DARARUDUV_SUPPORT_EMULATION_LINUXATTACHEDDEVICES_H
#define DARARUDUV_SUPPORT_EMULATION_LINUXATTACHEDDEVICES_H

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "linuxTestbed.h"

namespace travik {
namespace emulation {

class linuxAttachedDevices {
public:
    // Every wait: long enough for a loaded machine, and only reached when something is broken.
    static constexpr std::chrono::milliseconds kPatience{10000};

    // Polls predicate every millisecond until it holds or patience runs out; returns its last
    // value.
    static bool waitUntil(const std::function<bool()>& predicate,
                          std::chrono::milliseconds patience = kPatience);

    // The URI texts the manager lists now, in its order.
    static std::vector<std::string> uris();
    // Waits until the manager lists uri (present true) or no longer lists it.
    static bool waitFor(const std::string& uri, bool present = true);
    // Unplugs every fixture plugged into testbed, one at a time, each time waiting until the
    // manager lists one device fewer (so that the uevents never pile up beyond what the
    // emulation queues); returns whether the manager lists nothing in the end. The names of
    // the fixtures that did not leave in time go into stuck, when given.
    static bool unplugAll(linuxTestbed& testbed, std::vector<std::string>* stuck = nullptr);
};

}  // namespace emulation
}  // namespace travik

#endif
