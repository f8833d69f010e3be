#include "linuxTestbed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "linuxEvdevQueries.h"
#include "linuxUdevDatabase.h"

namespace travik {
namespace emulation {

namespace {

// Removes a testbed's directory tree, whether or not umockdev has done so already. A thread
// of the process may still be adding a file to it (the manager's monitor socket, when the
// process ends just after starting the manager), so that the last step, removing the
// directory itself, fails: try again. Once the directory is gone nothing recreates it.
void removeTree(const char* directory) {
    if (!directory) return;
    std::error_code error;
    for (int attempt = 0; attempt < 100 && std::filesystem::exists(directory, error); ++attempt)
        std::filesystem::remove_all(directory, error);
}

// The shared testbed's directory, for the exit handler: kept on the heap, since static
// objects may be gone by the time it runs.
gchar* sharedDirectory = nullptr;

// umockdev answers a node's ioctls through a unix socket at <testbed>/ioctl/ followed by the
// node's path ("<testbed>/ioctl//dev/input/event7"), and a socket's path holds
// sizeof(sun_path) - 1 bytes: longer ones are cut, and the preload library then connects to
// the wrong socket (or none) and the node's ioctls fail or hang. The longest node the fixtures
// make is an event node with two digits.
constexpr std::size_t kLongestSocketSuffix = sizeof("/ioctl//dev/input/event99") - 1;
constexpr std::size_t kLongestTestbedDirectory =
    sizeof(sockaddr_un{}.sun_path) - 1 - kLongestSocketSuffix;

}  // namespace

bool linuxTestbed::underUmockdev() {
    // umockdev_in_mock_environment() holds only once a testbed exists (it looks for the
    // testbed's directory); what matters before is the preload library that
    // umockdev-wrapper puts in place.
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

linuxTestbed& linuxTestbed::shared() {
    // The object outlives exit(): only its directory goes, and the nodes and sockets that the
    // manager's threads hold open keep working until the process is gone.
    static linuxTestbed* instance = [] {
        linuxTestbed* made = new linuxTestbed();
        sharedDirectory = umockdev_testbed_get_root_dir(made->testbed);
        std::atexit(removeSharedDirectory);
        return made;
    }();
    return *instance;
}

void linuxTestbed::removeSharedDirectory() { removeTree(sharedDirectory); }

linuxTestbed::linuxTestbed() : testbed(nullptr) {
    if (!underUmockdev())
        throw std::runtime_error("linuxTestbed: run under umockdev-wrapper (no umockdev preload "
                                 "library in LD_PRELOAD)");
    testbed = umockdev_testbed_new();
    gchar* directory = umockdev_testbed_get_root_dir(testbed);
    const std::string path = directory;
    g_free(directory);
    if (path.size() > kLongestTestbedDirectory) {
        g_object_unref(testbed);
        testbed = nullptr;
        removeTree(path.c_str());
        throw std::runtime_error(
            "linuxTestbed: the testbed directory '" + path + "' is " +
            std::to_string(path.size()) + " characters long, more than the " +
            std::to_string(kLongestTestbedDirectory) +
            " that leave room for its nodes' unix sockets: set TMPDIR to a shorter directory");
    }
}

linuxTestbed::~linuxTestbed() {
    if (!testbed) return;
    gchar* directory = umockdev_testbed_get_root_dir(testbed);
    g_object_unref(testbed);
    removeTree(directory);
    g_free(directory);
}

void linuxTestbed::load(const linuxFixture& fixture) {
    if (loaded_.count(fixture.name()) == 0) {
        // The handler of the nodes' ioctls first: adding the devices announces them, and a
        // process that opens a node at once connects to the node's ioctl socket, which
        // attaching later replaces under it (umockdev's preload library then exits).
        linuxEvdevQueries::attach(testbed, fixture);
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

void linuxTestbed::announceNode(const linuxFixture& fixture, const std::string& node,
                                const char* action) {
    const std::string name = "/" + node.substr(node.rfind('/') + 1);
    for (const std::string& syspath : loaded(fixture.name()).inputSyspaths()) {
        if (syspath.size() > name.size() &&
            syspath.compare(syspath.size() - name.size(), name.size(), name) == 0) {
            umockdev_testbed_uevent(testbed, syspath.c_str(), action);
            return;
        }
    }
    throw std::runtime_error("linuxTestbed: fixture " + fixture.name() + " has no node " + node);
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

void linuxTestbed::enterInUdevDatabase(const linuxFixture& fixture, const std::string& node,
                                       const std::map<std::string, std::string>& extra) const {
    std::map<std::string, std::string> properties = linuxUdevDatabase::propertiesOf(fixture, node);
    for (const auto& property : extra) {
        if (property.second.empty()) properties.erase(property.first);
        else properties[property.first] = property.second;
    }
    // umockdev's stat gives the node's number, the one libudev looks the entry up by.
    struct stat status {};
    if (stat(node.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        throw std::runtime_error("linuxTestbed: no emulated character device " + node);
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
                                static_cast<std::uint64_t>(now.tv_nsec) / 1000u;

    gchar* root = umockdev_testbed_get_root_dir(testbed);
    const std::filesystem::path directory =
        std::filesystem::path(root) / std::string(linuxUdevDatabase::kDirectory).substr(1);
    g_free(root);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    const std::filesystem::path file =
        directory / linuxUdevDatabase::fileName(major(status.st_rdev), minor(status.st_rdev));
    std::ofstream out(file, std::ios::trunc);
    out << linuxUdevDatabase::entry(properties, nowUs);
    out.close();
    if (!out)
        throw std::runtime_error("linuxTestbed: cannot write the udev database entry of " + node +
                                 " (" + file.string() + ")");
}

}  // namespace emulation
}  // namespace travik
