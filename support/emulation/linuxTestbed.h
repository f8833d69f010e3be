// linuxTestbed: the Linux machine emulated by umockdev, with the fixtures loaded into it
// (linuxFixture). The process must run under umockdev's preload library (umockdev-wrapper),
// which redirects what udev and the library open to the testbed, and a process has one
// testbed: the shared() one of the tests, or one that a program owns.
//
// Create the testbed before anything starts the library's device manager (the first system
// zevozozu device): a manager started outside it never sees its devices.
//
// Loading a fixture adds its devices; the testbed reports their arrival to whoever listens. Its
// event nodes answer the evdev queries that describe a device (linuxEvdevQueries), in this
// process and in every process started under it.
// umockdev cannot remove a device and add one of the same node again, so after that plug and
// unplug send "add" and "remove" uevents of its "input" devices (the only ones the library's
// monitor follows). The emulation aborts when more uevents wait than a datagram socket queues
// (about 10), so let one fixture's uevents be handled before the next.
//
// Not thread-safe, except node() and write(), which any thread may call while no fixture is
// being loaded.

#ifndef DARARUDUV_SUPPORT_EMULATION_LINUXTESTBED_H
#define DARARUDUV_SUPPORT_EMULATION_LINUXTESTBED_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "linuxEmulatedNode.h"
#include "linuxFixture.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace travik {
namespace emulation {

class linuxTestbed {
public:
    // Whether the process runs under umockdev's preload library.
    static bool underUmockdev();

    // The process's testbed for tests and test helpers, created by the first call and never
    // destroyed (the device manager's threads use the machine until the process ends); its
    // directory is removed when the process exits. (A process that dies leaves it: the umockdev
    // tests run with a temporary directory of their own in the build tree, emptied by ctest.)
    static linuxTestbed& shared();
    // Removes the shared testbed's directory now (nothing when there is none), for a process
    // that ends without exit(), such as a death test's child ending with _exit().
    static void removeSharedDirectory();

    // A new, empty testbed in a directory under TMPDIR. Throws std::runtime_error outside
    // umockdev-wrapper, and when that directory is too long for the nodes' unix sockets.
    linuxTestbed();
    // Removes the testbed's directory: destroy the system devices bound to its nodes first.
    ~linuxTestbed();
    linuxTestbed(const linuxTestbed&) = delete;
    linuxTestbed& operator=(const linuxTestbed&) = delete;

    // Adds the fixture's devices (once; later calls only mark it plugged) without any uevent
    // beyond the testbed's own report of their arrival: for devices present at start-up.
    // Throws std::runtime_error naming the fixture when umockdev refuses it.
    void load(const linuxFixture& fixture);
    // Attaches the fixture: loads it the first time, later sends "add" uevents, after
    // discarding what an earlier test left unread in its nodes.
    void plug(const linuxFixture& fixture);
    // Detaches it: "remove" uevents of its "input" devices, children first.
    void unplug(const linuxFixture& fixture);
    // One uevent (action "add", "remove", "change") for every "input" device of a loaded
    // fixture, in file order.
    void announce(const linuxFixture& fixture, const char* action);
    // One uevent for the "input" device of a loaded fixture whose node is node
    // ("/dev/input/event5"). A test that waits for the manager to handle it before doing
    // anything else keeps the emulation's own threads and the manager's event thread from
    // working in the emulated sysfs at the same time.
    void announceNode(const linuxFixture& fixture, const std::string& node, const char* action);

    // The names of the fixtures plugged now, and a loaded fixture by name (throws
    // std::runtime_error when none of that name was loaded).
    std::set<std::string> plugged() const { return plugged_; }
    const linuxFixture& loaded(const std::string& name) const;

    // An emulated node ("/dev/input/event5") of a loaded fixture. Throws std::runtime_error
    // naming the node when the testbed has none.
    linuxEmulatedNode node(const std::string& path) const;
    // node(path).write(bytes), and node(path).terminal().
    void write(const std::string& path, const std::vector<unsigned char>& bytes) const;
    std::string terminalOf(const std::string& path) const;

    // Writes the udev database entry of node ("/dev/input/event5", an emulated node) into the
    // testbed (linuxUdevDatabase): the udev properties of its device in the fixture, with those
    // of extra added or replaced (an empty value removes one), initialised now; a later call
    // replaces it. The process reads it through linuxUdevShim. Throws std::runtime_error naming
    // the node when it is not emulated or the entry cannot be written.
    void enterInUdevDatabase(const linuxFixture& fixture, const std::string& node,
                             const std::map<std::string, std::string>& extra) const;

private:
    UMockdevTestbed* testbed;
    std::map<std::string, linuxFixture> loaded_;
    std::set<std::string> plugged_;
};

}  // namespace emulation
}  // namespace travik

#endif
