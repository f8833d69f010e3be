#include "linuxUdevShim.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "linuxTestbed.h"
#include "linuxUdevDatabase.h"

namespace {

// Terminal's device number (what the C library's fstat reports for a descriptor of an emulated
// node) -> the node's. Guarded by identityMutex.
std::mutex identityMutex;
std::map<dev_t, dev_t>& identities() {
    static std::map<dev_t, dev_t> numbers;
    return numbers;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The testbed's copy of a path in udev's database, or the path itself (not null).
std::string redirected(const char* path) {
    const char* directory = travik::emulation::linuxUdevDatabase::kDirectory;
    if (std::strncmp(path, directory, std::strlen(directory)) != 0) return path;
    const char* testbed = std::getenv("UMOCKDEV_DIR");
    return testbed ? std::string(testbed) + path : std::string(path);
}

// Puts the node's number in place of its terminal's, after a successful fstat.
void identifyNode(struct stat* status) {
    if (!S_ISCHR(status->st_mode)) return;
    std::lock_guard<std::mutex> lock(identityMutex);
    const auto found = identities().find(status->st_rdev);
    if (found != identities().end()) status->st_rdev = found->second;
}

using FopenFunction = FILE* (*)(const char*, const char*);
using FstatFunction = int (*)(int, struct stat*);

}  // namespace

extern "C" FILE* fopen(const char* path, const char* mode) {
    static const auto passOn = next<FopenFunction>("fopen");
    return path ? passOn(redirected(path).c_str(), mode) : passOn(path, mode);
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
    static const auto passOn = next<FopenFunction>("fopen64");
    return path ? passOn(redirected(path).c_str(), mode) : passOn(path, mode);
}

extern "C" int fstat(int fd, struct stat* status) noexcept {
    static const auto passOn = next<FstatFunction>("fstat");
    const int result = passOn(fd, status);
    if (result == 0) identifyNode(status);
    return result;
}

// On 64-bit Linux struct stat64 and struct stat are the same.
extern "C" int fstat64(int fd, struct stat64* status) noexcept {
    static const auto passOn = next<FstatFunction>("fstat64");
    const int result = passOn(fd, reinterpret_cast<struct stat*>(status));
    if (result == 0) identifyNode(reinterpret_cast<struct stat*>(status));
    return result;
}

namespace travik {
namespace emulation {

bool linuxUdevShim::installed() {
    // Resolved from the executable's exports when it links the shim.
    return reinterpret_cast<void*>(dlsym(RTLD_DEFAULT, "fstat")) ==
           reinterpret_cast<void*>(&::fstat);
}

void linuxUdevShim::identify(const linuxTestbed& testbed, const std::string& node) {
    struct stat nodeStatus {};
    struct stat terminalStatus {};
    const std::string terminal = testbed.terminalOf(node);
    if (stat(node.c_str(), &nodeStatus) != 0 || !S_ISCHR(nodeStatus.st_mode) ||
        stat(terminal.c_str(), &terminalStatus) != 0)
        throw std::runtime_error("linuxUdevShim: no emulated character device " + node);
    std::lock_guard<std::mutex> lock(identityMutex);
    identities()[terminalStatus.st_rdev] = nodeStatus.st_rdev;
}

}  // namespace emulation
}  // namespace travik
