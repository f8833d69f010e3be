// A row of identical USB mice emulated by umockdev, for the delivery
// benchmark: copies of the 1000 Hz mouse of the device fixtures
// (tests/fixtures/devices/usb-mouse-high-speed.umockdev), renumbered so that
// mouse i has the event node /dev/input/event<100 + i>. The process must run
// under umockdev-wrapper.

#ifndef DARARUDUV_BENCH_LINUXEMULATEDMICE_H
#define DARARUDUV_BENCH_LINUXEMULATEDMICE_H

#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace bench {

class linuxEmulatedMice {
public:
    // Loads count mice into a new testbed (each announced to whoever listens
    // to uevents then). fixturePath is the fixture file to copy. Throws
    // std::runtime_error outside umockdev-wrapper or when the fixture does
    // not have the expected shape.
    linuxEmulatedMice(int count, const std::string& fixturePath);

    int count() const { return static_cast<int>(mice.size()); }
    // "/dev/input/event<100 + i>".
    const std::string& node(int i) const { return mice[i].node; }
    // The device URI the library gives mouse i: "input:" + node(i).
    std::string uri(int i) const { return "input:" + node(i); }
    // The descriptor that feeds mouse i's node: bytes written to it are read
    // from the node, as if the mouse had sent them.
    int hardware(int i) const { return mice[i].hardware; }
    // The terminal behind the node, as /proc/self/fd shows a descriptor of
    // it ("/dev/pts/N").
    const std::string& terminal(int i) const { return mice[i].terminal; }

    // Sends the uevents of a mouse leaving ("remove", children first) or
    // arriving again ("add"). Send one mouse's uevents at a time and let a
    // listener handle them before the next: the emulation queues only a few.
    void announce(int i, const char* action);

private:
    struct Mouse {
        std::string node;
        std::vector<std::string> syspaths;  // its "input" devices, in file order
        int hardware;
        std::string terminal;
    };
    UMockdevTestbed* testbed;
    std::vector<Mouse> mice;
};

}  // namespace bench

#endif
