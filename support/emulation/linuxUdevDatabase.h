// linuxUdevDatabase: the entry that udev keeps for a device it has initialised, in
// /run/udev/data/c<major>:<minor> for a character device: an "I:" line with the time of the
// initialisation (microseconds of CLOCK_MONOTONIC) and an "E:NAME=value" line per udev
// property. libudev reads it for every device it is asked about, and a device without one is
// "not initialised": libinput refuses such a device. umockdev does not write these entries;
// linuxTestbed::enterInUdevDatabase writes one into the testbed, and linuxUdevShim sends
// libudev's reads of that directory there.
//
// Pure functions of their arguments; any thread.

#ifndef DARARUDUV_SUPPORT_EMULATION_LINUXUDEVDATABASE_H
#define DARARUDUV_SUPPORT_EMULATION_LINUXUDEVDATABASE_H

#include <cstdint>
#include <map>
#include <string>

namespace travik {
namespace emulation {

class linuxFixture;

class linuxUdevDatabase {
public:
    // The directory of the entries on a real machine, ending in '/'.
    static constexpr const char* kDirectory = "/run/udev/data/";

    // The entry's text: "I:<initializedUs>", then "E:NAME=value" for every property in name
    // order, each line ending in '\n'.
    static std::string entry(const std::map<std::string, std::string>& properties,
                             std::uint64_t initializedUs);
    // The entry's file name for the character device major:minor ("c13:69").
    static std::string fileName(unsigned major, unsigned minor);
    // The udev properties ("E:" lines) of the device behind node ("/dev/input/event5") in the
    // fixture's description. Throws std::runtime_error naming the fixture and node when the
    // fixture has no such node.
    static std::map<std::string, std::string> propertiesOf(const linuxFixture& fixture,
                                                           const std::string& node);
};

}  // namespace emulation
}  // namespace travik

#endif
