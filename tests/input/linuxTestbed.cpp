/*
 * Drives an emulated umockdev machine from tests and observes the device manager's reaction from
 * outside. A fixture file is parsed and loaded on first use. After that, its recorded sysfs paths
 * are the targets of the uevents that plug and unplug it, and its nodes take the bytes a test
 * writes. Manager state is read by polling, while the two logs are filled from callbacks under a
 * mutex and wake their waiters through a condition variable. The test fixture ties these together
 * by unplugging whatever is still plugged and waiting for the manager's list to empty.
 */
#include "linuxTestbed.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "travik/input/ZevozozuDeviceManager.h"

namespace travik {
namespace test {

bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!predicate()) {
        // The last check after the deadline counts a condition that came true during the final
        // sleep, or while this thread was not scheduled.
        if (std::chrono::steady_clock::now() > deadline) return predicate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// ---- Testbed ----

Testbed& Testbed::get() {
    // Never destroyed: the manager's threads use the emulated machine until
    // the process ends.
    static Testbed* instance = new Testbed();
    return *instance;
}

Testbed::Testbed() : testbed(umockdev_testbed_new()) {
    // The wrapper works by preloading its library, so the variable shows whether file and device
    // calls are redirected to the emulation.
    if (!getenv("LD_PRELOAD") || !std::strstr(getenv("LD_PRELOAD"), "umockdev")) {
        throw std::runtime_error("the Linux input tests must run under umockdev-wrapper");
    }
}

// Looking up a name also loads it, so the devices appear in the testbed on the first call. The
// returned reference stays valid because inserting into a map does not move its elements.
const Testbed::Fixture& Testbed::fixture(const std::string& name) {
    auto found = loaded.find(name);
    if (found != loaded.end()) return found->second;
    const std::string path = std::string(TRAVIK_TEST_FIXTURES) + "/devices/" + name + ".umockdev";
    std::ifstream file(path);
    if (!file) throw std::runtime_error("no device fixture " + path);
    Fixture parsed;
    std::string line;
    std::string syspath;
    while (std::getline(file, line)) {
        // A record's path comes before its properties, so it is kept until the subsystem is known:
        // "P: /devices/a" gives "/sys/devices/a", stored only if "E: SUBSYSTEM=input" follows.
        if (line.compare(0, 3, "P: ") == 0) syspath = "/sys" + line.substr(3);
        if (line == "E: SUBSYSTEM=input") parsed.syspaths.push_back(syspath);
        if (line.compare(0, 3, "N: ") == 0) parsed.nodes.push_back("/dev/" + line.substr(3));
    }
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_file(testbed, path.c_str(), &error)) {
        const std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw std::runtime_error("cannot load " + path + ": " + message);
    }
    // Remembered only after a successful load, so a name that failed is tried afresh next time.
    return loaded.emplace(name, parsed).first->second;
}

void Testbed::load(const std::string& name) {
    fixture(name);
    plugged.insert(name);
}

void Testbed::plug(const std::string& name) {
    // Loading reports the arrival already; a second "add" would duplicate it.
    if (loaded.count(name) == 0) {
        load(name);
        return;
    }
    // Bytes that an earlier test left unread in the nodes belong to the
    // unplugged device, not to this one.
    for (const std::string& node : fixture(name).nodes) {
        // O_NONBLOCK keeps the open from waiting, and O_NOCTTY keeps a terminal node from becoming
        // the process's controlling terminal.
        const int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        tcflush(fd, TCIFLUSH);
        close(fd);
    }
    // Announced only after the flush: a manager that already knew of the device could otherwise
    // lose new bytes to it.
    announce(name, "add");
    plugged.insert(name);
}

void Testbed::unplug(const std::string& name) {
    const Fixture& devices = fixture(name);
    // Reverse file order: paths stored as parent, child are removed as child, parent.
    for (auto syspath = devices.syspaths.rbegin(); syspath != devices.syspaths.rend(); ++syspath) {
        umockdev_testbed_uevent(testbed, syspath->c_str(), "remove");
    }
    // The name stays in loaded, which makes the next plug send "add" uevents instead of loading
    // the file again.
    plugged.erase(name);
}

void Testbed::announce(const std::string& name, const char* action) {
    for (const std::string& syspath : fixture(name).syspaths) {
        umockdev_testbed_uevent(testbed, syspath.c_str(), action);
    }
}

void Testbed::write(const std::string& node, const std::vector<unsigned char>& bytes) {
    const int fd = umockdev_testbed_get_dev_fd(testbed, node.c_str());
    if (fd < 0) throw std::runtime_error("no emulated node " + node);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes: if 16 of 24 are accepted, done becomes 16 and
        // the next pass sends the other 8.
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw std::runtime_error("cannot write to " + node);
        done += static_cast<std::size_t>(written);
    }
}

std::string Testbed::terminalOf(const std::string& node) {
    const int fd = umockdev_testbed_get_dev_fd(testbed, node.c_str());
    char name[128];
    // The reentrant form is used because other threads are running; it also fails if the name does
    // not fit the buffer.
    if (fd < 0 || ptsname_r(fd, name, sizeof(name)) != 0) {
        throw std::runtime_error("no terminal behind " + node);
    }
    return name;
}

// ---- Manager state ----

std::vector<std::string> attachedURIs() {
    std::vector<std::string> texts;
    const std::vector<ZevozozuDeviceDescriptor> descriptors =
        ZevozozuDeviceManager::get()->getDescriptors();
    for (const ZevozozuDeviceDescriptor& descriptor : descriptors) {
        texts.push_back(descriptor.uri.asString());
    }
    return texts;
}

bool waitForAttached(const std::string& uriText, bool present) {
    return waitUntil([&] {
        const std::vector<std::string> texts = attachedURIs();
        const bool listed = std::find(texts.begin(), texts.end(), uriText) != texts.end();
        return listed == present;
    });
}

// ---- Recorders ----

void ReportLog::callback(void* context, TimeStamp::nanotime timestamp, int dx, int dy,
                         int buttons) {
    ReportLog* self = static_cast<ReportLog*>(context);
    const Report report{timestamp, dx, dy, buttons, std::this_thread::get_id()};
    // Called without the mutex held, so the hook may itself call reports() without deadlocking.
    if (self->onReport) self->onReport(report);
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->log.push_back(report);
    }
    self->arrived.notify_all();
}

std::vector<Report> ReportLog::reports() const {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

bool ReportLog::waitForCount(std::size_t count) const {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested before sleeping and after each wakeup, so reports that came earlier
    // count and spurious wakeups do no harm.
    return arrived.wait_for(lock, kPatience, [&] { return log.size() >= count; });
}

void NoticeLog::callback(void* context, const ZevozozuDeviceDescriptor& descriptor, bool wasAdded) {
    NoticeLog* self = static_cast<NoticeLog*>(context);
    // Copies the texts, so the notice does not depend on the descriptor after the callback
    // returns.
    const Notice notice{descriptor.uri.asString(), descriptor.product, wasAdded};
    if (self->onNotice) self->onNotice(notice);
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->log.push_back(notice);
    }
    self->arrived.notify_all();
}

std::vector<Notice> NoticeLog::notices() const {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

std::size_t NoticeLog::count(const std::string& uri, bool wasAdded) const {
    std::lock_guard<std::mutex> lock(mutex);
    return std::count_if(log.begin(), log.end(), [&](const Notice& notice) {
        return notice.uri == uri && notice.wasAdded == wasAdded;
    });
}

// Earlier notices satisfy the wait too. To detect a second identical notice, compare count()
// instead.
bool NoticeLog::waitFor(const std::string& uri, bool wasAdded) const {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, kPatience, [&] {
        return std::any_of(log.begin(), log.end(), [&](const Notice& notice) {
            return notice.uri == uri && notice.wasAdded == wasAdded;
        });
    });
}

// ---- Fixture ----

void LinuxInputTest::SetUp() { Testbed::get(); }

void LinuxInputTest::TearDown() {
    // One fixture at a time (each is one attached device), so that the
    // uevents never pile up beyond what the emulation can queue.
    for (const std::string& name : testbed().pluggedFixtures()) {
        // Taken before the unplug, since the manager may react at once: with 2 attached, the wait
        // ends when fewer than 2 are listed.
        const std::size_t before = attachedURIs().size();
        // This erases the name from the plugged set, which is harmless here because the loop walks
        // a copy.
        testbed().unplug(name);
        EXPECT_TRUE(waitUntil([&] { return attachedURIs().size() < before; }))
            << name << " still attached after the test";
    }
    EXPECT_TRUE(waitUntil([] { return attachedURIs().empty(); }))
        << "devices still attached after the test";
}

void LinuxInputTest::plugAndWait(const std::string& fixture, const std::string& uriText) {
    testbed().plug(fixture);
    // A failed ASSERT returns from this helper only; the calling test goes on unless it checks for
    // a fatal failure.
    ASSERT_TRUE(waitForAttached(uriText)) << fixture << " never arrived as " << uriText;
}

void LinuxInputTest::unplugAndWait(const std::string& fixture, const std::string& uriText) {
    testbed().unplug(fixture);
    ASSERT_TRUE(waitForAttached(uriText, false)) << fixture << " never left as " << uriText;
}

}  // namespace test
}  // namespace travik
