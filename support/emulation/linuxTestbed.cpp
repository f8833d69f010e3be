#include "linuxTestbed.h"

#include <fcntl.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace travik {
namespace emulation {

bool linuxTestbed::underUmockdev() {
    // umockdev_in_mock_environment() holds only once a testbed exists (it looks for the
    // testbed's directory); what matters before is the preload library that
    // umockdev-wrapper puts in place.
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

linuxTestbed& linuxTestbed::shared() {
    static linuxTestbed* instance = new linuxTestbed();
    return *instance;
}

linuxTestbed::linuxTestbed() : testbed(nullptr) {
    if (!underUmockdev())
        throw std::runtime_error("linuxTestbed: run under umockdev-wrapper (no umockdev preload "
                                 "library in LD_PRELOAD)");
    testbed = umockdev_testbed_new();
}

linuxTestbed::~linuxTestbed() {
    if (testbed) g_object_unref(testbed);
}

void linuxTestbed::load(const linuxFixture& fixture) {
    if (loaded_.count(fixture.name()) == 0) {
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_string(testbed, fixture.description().c_str(), &error)) {
            const std::string message = error ? error->message : "unknown error";
            if (error) g_error_free(error);
            throw std::runtime_error("linuxTestbed: cannot add fixture " + fixture.name() + ": " +
                                     message);
        }
        loaded_.emplace(fixture.name(), fixture);
    }
    plugged_.insert(fixture.name());
}

void linuxTestbed::plug(const linuxFixture& fixture) {
    // Loading reports the arrival already; a second "add" would duplicate it.
    if (loaded_.count(fixture.name()) == 0) {
        load(fixture);
        return;
    }
    // Bytes that an earlier test left unread in the nodes belong to the unplugged device,
    // not to this one.
    for (const std::string& node : fixture.nodes()) {
        const int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        tcflush(fd, TCIFLUSH);
        close(fd);
    }
    announce(fixture, "add");
    plugged_.insert(fixture.name());
}

void linuxTestbed::unplug(const linuxFixture& fixture) {
    const std::vector<std::string>& syspaths = loaded(fixture.name()).inputSyspaths();
    for (auto syspath = syspaths.rbegin(); syspath != syspaths.rend(); ++syspath)
        umockdev_testbed_uevent(testbed, syspath->c_str(), "remove");
    plugged_.erase(fixture.name());
}

void linuxTestbed::announce(const linuxFixture& fixture, const char* action) {
    for (const std::string& syspath : loaded(fixture.name()).inputSyspaths())
        umockdev_testbed_uevent(testbed, syspath.c_str(), action);
}

const linuxFixture& linuxTestbed::loaded(const std::string& name) const {
    const auto found = loaded_.find(name);
    if (found == loaded_.end())
        throw std::runtime_error("linuxTestbed: fixture " + name + " was never loaded");
    return found->second;
}

linuxEmulatedNode linuxTestbed::node(const std::string& path) const {
    const int fd = umockdev_testbed_get_dev_fd(testbed, path.c_str());
    if (fd < 0) throw std::runtime_error("linuxTestbed: no emulated node " + path);
    return linuxEmulatedNode(path, fd);
}

void linuxTestbed::write(const std::string& path, const std::vector<unsigned char>& bytes) const {
    node(path).write(bytes);
}

std::string linuxTestbed::terminalOf(const std::string& path) const {
    return node(path).terminal();
}

}  // namespace emulation
}  // namespace travik
