// linuxEvdevQueries: the answers an emulated event node gives to the evdev queries that
// describe a device -- EVIOCGNAME, EVIOCGPHYS and EVIOCGUNIQ, EVIOCGID, EVIOCGVERSION,
// EVIOCGBIT (every type) and EVIOCGPROP -- taken from the sysfs attributes of its input device
// in the fixture's description ("name", "id/bustype", "id/vendor", "id/product", "id/version",
// "capabilities/<type>", "properties"), where the kernel takes them from as well; and the state
// queries EVIOCGKEY, EVIOCGLED and EVIOCGSW as a device at rest answers them (nothing held),
// which readers such as libevdev ask for before they read.
//
// umockdev's nodes are terminals, which answer these requests with ENOTTY; linuxTestbed
// attaches one handler per event node (attach()), which answers them and passes every other
// request (EVIOCGRAB, EVIOCSCLOCKID, the terminal's own requests) on to the node unchanged.
// (linuxSyscallSpy answers EVIOCGKEY of its own process before the request gets here.) The handler runs on umockdev's thread of the process
// that owns the testbed and answers the requests of every process under it (a tool, libinput).
//
// A plain value once made; the handler reads it from umockdev's thread.

#ifndef DARARUDUV_SUPPORT_EMULATION_LINUXEVDEVQUERIES_H
#define DARARUDUV_SUPPORT_EMULATION_LINUXEVDEVQUERIES_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace travik {
namespace emulation {

class linuxFixture;

struct EvdevDescription {
    std::string name;
    std::uint16_t id[4] = {0, 0, 0, 0};  // bus type, vendor, product, version
    // The bits of each event type (0 EV_SYN ... EV_FF), as EVIOCGBIT gives them: bytes, the
    // lowest bit of the first byte the code 0. The types themselves under type 0.
    std::map<int, std::vector<std::uint8_t>> bits;
    std::vector<std::uint8_t> properties;  // INPUT_PROP_* bits, as EVIOCGPROP gives them
};

class linuxEvdevQueries {
public:
    // The description of the event node (its input device is the node's parent in sysfs; a
    // missing attribute reads as empty). Throws std::runtime_error naming the fixture and node
    // when an attribute does not read as the kernel writes it.
    static EvdevDescription describe(const linuxFixture& fixture, const std::string& node);

    // A sysfs bitmap ("1f0000 0 0 0 0": hexadecimal words of the machine's long, most
    // significant first) as bytes, lowest code first. Throws std::invalid_argument naming the
    // text when a word is not hexadecimal.
    static std::vector<std::uint8_t> bitmap(const std::string& text);

    // Attaches the handler that answers the queries of the fixture's event nodes
    // ("/dev/input/eventN") in the testbed. Throws std::runtime_error naming the node when
    // umockdev refuses.
    static void attach(UMockdevTestbed* testbed, const linuxFixture& fixture);
};

}  // namespace emulation
}  // namespace travik

#endif
