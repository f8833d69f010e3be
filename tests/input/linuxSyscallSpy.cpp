/*
 * Records grab requests, fakes held buttons and makes chosen reads fail by standing in front of
 * the real ioctl and read. Test code sets the shared state through the functions at the end, the
 * two interposed calls consult it on whichever thread makes them, and the counters and the grab
 * list carry the results back. The list and the terminal name need the mutex; the remaining state
 * is atomic.
 */
#include "linuxSyscallSpy.h"

#include <dlfcn.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex spyMutex;
std::vector<travik::test::GrabRequest> grabs;  // guarded by spyMutex
std::atomic<int> keyState(-1);
std::string watchedTerminal;  // guarded by spyMutex
std::atomic<bool> watching(false);
std::atomic<bool> failing(false);
std::atomic<int> failureErrno(ENODEV);
std::atomic<std::size_t> dataReads(0);
std::atomic<std::size_t> failures(0);

// RTLD_NEXT searches after this executable, so it finds the definition hidden here; calling ioctl
// or read by name would recurse.
template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// EVIOCGKEY encodes the buffer length in the request, so the size is left out and a buffer of
// whatever length matches.
bool isKeyStateRequest(unsigned long request) {
    return _IOC_TYPE(request) == 'E' && _IOC_NR(request) == _IOC_NR(EVIOCGKEY(0)) &&
           _IOC_DIR(request) == _IOC_READ;
}

bool onWatchedTerminal(int fd) {
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char target[128];
    const ssize_t length = readlink(link, target, sizeof(target) - 1);
    if (length <= 0) return false;
    // readlink does not terminate its result; the byte held back above leaves room for this.
    target[length] = '\0';
    std::lock_guard<std::mutex> lock(spyMutex);
    return watchedTerminal == target;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    static const auto passOn = next<int (*)(int, unsigned long, ...)>("ioctl");
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (request == EVIOCGRAB) {
        std::lock_guard<std::mutex> lock(spyMutex);
        // An int argument: its low 32 bits.
        const long value = static_cast<int>(reinterpret_cast<long>(argument));
        // Recorded before the call is passed on, so refused requests are listed too.
        grabs.push_back(travik::test::GrabRequest{fd, value});
    } else if (isKeyStateRequest(request) && keyState.load() >= 0) {
        unsigned char* bits = static_cast<unsigned char*>(argument);
        std::memset(bits, 0, _IOC_SIZE(request));
        const int held = keyState.load();
        const unsigned codes[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
        for (int i = 0; i < 3; ++i) {
            // With held = 2 only i = 1 matches: BTN_RIGHT is 273, so bit 1 of byte 34 is set.
            if (held & (1 << i)) bits[codes[i] / 8] |= 1u << (codes[i] % 8);
        }
        return static_cast<int>(_IOC_SIZE(request));
    }
    return passOn(fd, request, argument);
}

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    static const auto passOn = next<ssize_t (*)(int, void*, size_t)>("read");
    // The flag is tested first, sparing unwatched reads the link look-up and the lock.
    if (!watching.load() || !onWatchedTerminal(fd)) return passOn(fd, buffer, count);
    if (failing.load()) {
        ++failures;
        errno = failureErrno.load();
        return -1;
    }
    const ssize_t result = passOn(fd, buffer, count);
    if (result > 0) ++dataReads;
    return result;
}

namespace travik {
namespace test {

std::vector<GrabRequest> grabRequests() {
    std::lock_guard<std::mutex> lock(spyMutex);
    return grabs;
}

void clearGrabRequests() {
    std::lock_guard<std::mutex> lock(spyMutex);
    grabs.clear();
}

void answerKeyState(int buttons) { keyState = buttons; }

void watchReadsOf(const std::string& terminal, bool fail, int error) {
    {
        std::lock_guard<std::mutex> lock(spyMutex);
        watchedTerminal = terminal;
    }
    dataReads = 0;
    failures = 0;
    failureErrno = error;
    failing = fail;
    // Set last, so a read that sees the watch switched on also finds its name, counters and
    // failure settings in place.
    watching = !terminal.empty();
}

std::size_t readsWithData() { return dataReads.load(); }
std::size_t failedReads() { return failures.load(); }

}  // namespace test
}  // namespace travik
