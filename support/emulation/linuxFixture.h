// linuxFixture: one emulated device, as data. Its umockdev description (<name>.umockdev: a
// paragraph per sysfs device, "P:" path, "E:" udev property, "A:" attribute, "N:" node) says
// what the emulated machine holds; the facts beside it (<name>.fixture, 'key: value' lines read
// as a ConfigDict) say what the library is expected to make of it, so that tests pick fixtures
// by feature and take the expected values from there instead of restating them.
//
// The keys of tests/fixtures/devices are described in its README.md; uri() and node() read
// the key "uri" ("input:" and the node the library reads).
//
// A plain value: const operations from any thread.

#ifndef DARARUDUV_SUPPORT_EMULATION_LINUXFIXTURE_H
#define DARARUDUV_SUPPORT_EMULATION_LINUXFIXTURE_H

#include <map>
#include <string>
#include <vector>

namespace travik {
namespace emulation {

class linuxFixture {
public:
    // Reads umockdevPath and, when it exists, the facts file beside it (the same name with
    // ".fixture" instead of ".umockdev"); factsRequired makes a missing facts file an error.
    // Throws std::runtime_error naming the file that cannot be read or holds no device.
    static linuxFixture load(const std::string& umockdevPath, bool factsRequired);

    // The file name without ".umockdev" ("usb-mouse").
    const std::string& name() const { return name_; }
    // The umockdev description, as umockdev_testbed_add_from_string takes it.
    const std::string& description() const { return description_; }

    // The value of a fact ("" when the fixture does not state it).
    std::string fact(const std::string& key) const;
    // The fact as a number: decimal, or hexadecimal after "0x". Throws std::runtime_error
    // naming the fixture and key when the value is missing or not a number.
    long number(const std::string& key) const;
    // Whether the fact holds that value exactly.
    bool has(const std::string& key, const std::string& value) const;
    const std::map<std::string, std::string>& facts() const { return facts_; }

    // The fact "uri", and its path: the node the library reads ("/dev/input/event5"). Throws
    // std::runtime_error when the fixture states no "input:" URI.
    std::string uri() const;
    std::string node() const;

    // The sysfs paths ("/sys/devices/...") of its "input" devices in file order: the devices
    // whose uevents the library's monitor follows.
    const std::vector<std::string>& inputSyspaths() const { return inputSyspaths_; }
    // Its emulated nodes ("/dev/input/event5", "/dev/input/mouse5"), in file order.
    const std::vector<std::string>& nodes() const { return nodes_; }
    // The sysfs path of the device behind node; throws std::runtime_error when it has none.
    std::string syspathOf(const std::string& node) const;
    // The "NAME=value" lines of one kind ('A' sysfs attributes, 'E' udev properties) of the
    // device at syspath ("/sys/devices/...") in the description, by name; none when the
    // description has no such device.
    std::map<std::string, std::string> entriesOf(const std::string& syspath, char kind) const;

    // A copy that stands beside this fixture in the same testbed: its input device and nodes
    // numbered number (input<number>, event<number>, mouse<number>), its USB port, HID
    // instance or serial port renumbered likewise, its facts following. Named
    // "<name>#<number>". Throws std::runtime_error when the fixture has no numbered input
    // device.
    linuxFixture renumbered(int number) const;
    // A copy whose sysfs attribute of that name ("speed", "ep_81/bInterval") holds value in
    // every device that has it: a forged or broken description. Same name and facts. Throws
    // std::runtime_error naming the fixture and attribute when no device has it.
    linuxFixture withAttribute(const std::string& attribute, const std::string& value) const;

private:
    void parse();

    std::string name_;
    std::string description_;
    std::map<std::string, std::string> facts_;
    std::vector<std::string> inputSyspaths_;
    std::vector<std::string> nodes_;
    std::map<std::string, std::string> syspathOfNode_;
};

}  // namespace emulation
}  // namespace travik

#endif
