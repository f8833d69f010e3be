#include "linuxOpenDenial.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace {

// A preloaded copy may be asked to open before its static objects are constructed (by another
// library's constructor): the mutex is constant-initialised, the list built at first use.
std::mutex denialMutex;
bool environmentRead = false;  // guarded by denialMutex
std::atomic<unsigned long> refused{0};

// Path -> errno; guarded by denialMutex.
std::map<std::string, int>& deniedPaths() {
    static std::map<std::string, int> paths;
    return paths;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void readEnvironment() {
    if (environmentRead) return;
    environmentRead = true;
    const char* list = std::getenv(travik::emulation::linuxOpenDenial::kVariable);
    if (!list) return;
    std::stringstream paths(list);
    std::string path;
    while (std::getline(paths, path, ':')) {
        if (!path.empty()) deniedPaths()[path] = EACCES;
    }
}

// The errno that an open of path fails with, 0 to let it through. Keeps errno.
int denial(const char* path) {
    // Only device nodes are ever denied. Everything else passes straight on, touching no lock:
    // the sanitizers' runtimes open files themselves (ThreadSanitizer opens /proc/self/exe to
    // symbolize a report, from inside its own locks), and taking the mutex there can deadlock.
    if (!path || std::strncmp(path, "/dev/", 5) != 0) return 0;
    const int saved = errno;
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(denialMutex);
        readEnvironment();
        auto found = deniedPaths().find(path);
        if (found != deniedPaths().end()) error = found->second;
    }
    errno = saved;
    return error;
}

// The mode argument, present when the flags create a file.
mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

// The refusal of a denied path, or the call passed on.
template <typename PassOn>
int openOrRefuse(const char* path, PassOn passOn) {
    const int error = denial(path);
    if (error == 0) return passOn();
    refused.fetch_add(1);
    errno = error;
    return -1;
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

}  // namespace

// Each takes its mode argument itself: only the variadic function can reach it.

extern "C" int open(const char* path, int flags, ...) {
    static const auto passOn = next<OpenFunction>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openOrRefuse(path, [&] { return passOn(path, flags, mode); });
}

extern "C" int open64(const char* path, int flags, ...) {
    static const auto passOn = next<OpenFunction>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openOrRefuse(path, [&] { return passOn(path, flags, mode); });
}

extern "C" int openat(int directory, const char* path, int flags, ...) {
    static const auto passOn = next<OpenAtFunction>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openOrRefuse(path, [&] { return passOn(directory, path, flags, mode); });
}

extern "C" int openat64(int directory, const char* path, int flags, ...) {
    static const auto passOn = next<OpenAtFunction>("openat64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openOrRefuse(path, [&] { return passOn(directory, path, flags, mode); });
}

namespace travik {
namespace emulation {

void linuxOpenDenial::deny(const std::string& path, int error) {
    std::lock_guard<std::mutex> lock(denialMutex);
    readEnvironment();
    deniedPaths()[path] = error;
}

void linuxOpenDenial::allow(const std::string& path) {
    std::lock_guard<std::mutex> lock(denialMutex);
    readEnvironment();
    if (path.empty()) deniedPaths().clear();
    else deniedPaths().erase(path);
}

unsigned long linuxOpenDenial::refusals() { return refused.load(); }

}  // namespace emulation
}  // namespace travik
