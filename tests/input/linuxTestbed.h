// Test support for the Linux input tests: the emulated machine (one umockdev
// testbed per process, loaded with the device fixtures of
// tests/fixtures/devices), a writer for the emulated nodes (of the bytes that
// linuxEventBytes.h makes), and thread-safe
// recorders for zevozozu callbacks and device listeners with waits on them.
//
// The device manager is a process-wide singleton that the library never
// destroys, so every test leaves the machine as it found it: LinuxInputTest
// unplugs what a test plugged and waits until the manager has seen it go.
// Plugging a fixture the first time loads it into the testbed (which reports
// its arrival); later plugs and every unplug are "add" and "remove" uevents
// of its "input" devices (the only ones the manager follows), since umockdev
// cannot remove a device and add one of the same node again. The emulation
// aborts when more uevents are waiting than a datagram socket queues (10
// here), so tests let one fixture's uevents be handled before the next.
//
// Tests run under umockdev-wrapper (the ctest launcher of these executables).

#ifndef TRAVIK_TESTS_INPUT_LINUXTESTBED_H
#define TRAVIK_TESTS_INPUT_LINUXTESTBED_H

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "linuxEventBytes.h"
#include "travik/foundation/TimeStamp.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/ZevozozuDeviceDescriptor.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace travik {
namespace test {

// Every wait of these tests: long enough for a loaded machine, and only
// reached when something is broken.
constexpr std::chrono::milliseconds kPatience{10000};

// Polls predicate every millisecond until it holds or patience runs out;
// returns its last value.
bool waitUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds patience = kPatience);

// A zevozozu device made by the factory from uri (for "any:" and "input:" URIs a
// system device, which joins the device manager), owned by the test.
typedef std::unique_ptr<ZevozozuDevice> DevicePtr;
inline DevicePtr make(const std::string& uri) { return DevicePtr(ZevozozuDevice::create(uri)); }

class Testbed {
public:
    // The process's testbed, created by the first call (which must come
    // before the device manager starts).
    static Testbed& get();

    // Attaches the devices of tests/fixtures/devices/<fixture>.umockdev.
    void plug(const std::string& fixture);
    // Detaches them again ("remove" uevents of its "input" devices, children
    // first).
    void unplug(const std::string& fixture);
    // Loads the fixture without reporting anything to a running manager
    // beyond what the testbed itself reports (for start-up tests).
    void load(const std::string& fixture);
    // Sends one uevent for every "input" device of a loaded fixture, in file
    // order.
    void announce(const std::string& fixture, const char* action);
    // The fixtures currently plugged.
    std::set<std::string> pluggedFixtures() const { return plugged; }

    // Writes bytes into an emulated node (e.g. "/dev/input/event5") as its
    // hardware would: the manager's reader of the node reads them.
    void write(const std::string& node, const std::vector<unsigned char>& bytes);
    // The name of the terminal behind an emulated node ("/dev/pts/N").
    std::string terminalOf(const std::string& node);

private:
    Testbed();
    struct Fixture {
        std::vector<std::string> syspaths;  // of its "input" devices, in file order
        std::vector<std::string> nodes;     // its emulated nodes ("/dev/input/...")
    };
    const Fixture& fixture(const std::string& name);

    UMockdevTestbed* testbed;
    std::map<std::string, Fixture> loaded;
    std::set<std::string> plugged;
};

// The URI texts the manager lists now.
std::vector<std::string> attachedURIs();
// Waits until the manager lists (present true) or no longer lists uriText.
bool waitForAttached(const std::string& uriText, bool present = true);

// Zevozozu callback reports, in arrival order.
struct Report {
    TimeStamp::nanotime timestamp;
    int dx;
    int dy;
    int buttons;
    std::thread::id thread;
};
class ReportLog {
public:
    // A ZevozozuCallback; context is the ReportLog.
    static void callback(void* context, TimeStamp::nanotime timestamp, int dx, int dy, int buttons);
    std::vector<Report> reports() const;
    // Waits until at least count reports arrived.
    bool waitForCount(std::size_t count) const;

    // Runs inside the callback, before the report is recorded, so that a
    // wait for the report also waits for it (optional; set it before the
    // callback is registered).
    std::function<void(const Report&)> onReport;

private:
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::vector<Report> log;
};

// Listener notices, in arrival order.
struct Notice {
    std::string uri;
    std::string product;
    bool wasAdded;
};
class NoticeLog {
public:
    // A DeviceUpdateCallback; context is the NoticeLog.
    static void callback(void* context, const ZevozozuDeviceDescriptor& descriptor, bool wasAdded);
    std::vector<Notice> notices() const;
    // Waits until a notice (uri, wasAdded) arrived.
    bool waitFor(const std::string& uri, bool wasAdded) const;
    // The number of notices (uri, wasAdded).
    std::size_t count(const std::string& uri, bool wasAdded) const;

    // Runs inside the listener, before the notice is recorded (optional; set
    // it before the listener is registered).
    std::function<void(const Notice&)> onNotice;

private:
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::vector<Notice> log;
};

// The fixture of every test that plugs devices: the testbed exists before the
// test starts, and everything plugged is unplugged (and seen to go) after it.
class LinuxInputTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Plugs the fixture and waits until the manager lists uriText. (The
    // binding of waiting system devices follows just after: wait for it.)
    void plugAndWait(const std::string& fixture, const std::string& uriText);
    // Unplugs it and waits until the manager no longer lists uriText. (The
    // unbinding of its system devices follows just after: wait for it.)
    void unplugAndWait(const std::string& fixture, const std::string& uriText);
    Testbed& testbed() { return Testbed::get(); }
};

}  // namespace test
}  // namespace travik

#endif
