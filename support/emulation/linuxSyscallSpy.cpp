#include "linuxSyscallSpy.h"

#include <dlfcn.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

using travik::emulation::GrabRequest;

const int kDescriptors = 4096;  // descriptors above this are never watched

// Per descriptor: whether it was found to be a watched terminal's. Only that answer is kept
// (until the watch changes or the descriptor is closed): it is asked on every read of the
// library's readers. Other descriptors are looked up each time, so that a number taken over
// by a node (after a close this spy does not see, inside the C library) is not missed.
std::atomic<bool> watchedDescriptor[kDescriptors];
std::atomic<bool> watching{false};
std::mutex spyMutex;
std::vector<std::string> terminals;  // guarded by spyMutex
std::vector<GrabRequest> grabs;      // guarded by spyMutex
std::atomic<int> failureErrno{0};
std::atomic<int> keyState{-1};
std::atomic<int> eventfdFailures{0};  // eventfd calls still to fail
std::atomic<int> eventfdErrno{0};
std::atomic<std::uint64_t> wakeUps{0};
std::atomic<std::uint64_t> dataReads{0};
std::atomic<std::uint64_t> emptyReads{0};
std::atomic<std::uint64_t> failedReads{0};

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Keeps errno as the caller left it: the look-up may change it.
bool isWatched(int fd) {
    if (!watching.load(std::memory_order_relaxed) || fd < 0 || fd >= kDescriptors) return false;
    if (watchedDescriptor[fd].load(std::memory_order_relaxed)) return true;
    const int error = errno;
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char target[256];
    const ssize_t length = readlink(link, target, sizeof(target) - 1);
    bool watched = false;
    if (length > 0) {
        target[length] = '\0';
        std::lock_guard<std::mutex> lock(spyMutex);
        for (const std::string& terminal : terminals)
            if (terminal == target) watched = true;
    }
    if (watched) watchedDescriptor[fd].store(true, std::memory_order_relaxed);
    errno = error;
    return watched;
}

// Whether the code at address belongs to the library (dararuduv.so.1) rather than to the
// executable or another shared object.
bool calledFromLibrary(void* address) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname) return false;
    const char* name = std::strrchr(info.dli_fname, '/');
    return std::strcmp(name ? name + 1 : info.dli_fname, "dararuduv.so.1") == 0;
}

bool isKeyStateRequest(unsigned long request) {
    return _IOC_TYPE(request) == 'E' && _IOC_NR(request) == _IOC_NR(EVIOCGKEY(0)) &&
           _IOC_DIR(request) == _IOC_READ;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    static const auto passOn = next<ssize_t (*)(int, void*, size_t)>("read");
    if (!isWatched(fd)) return passOn(fd, buffer, count);
    const int failure = failureErrno.load();
    if (failure != 0) {
        failedReads.fetch_add(1);
        errno = failure;
        return -1;
    }
    const ssize_t result = passOn(fd, buffer, count);
    (result > 0 ? dataReads : emptyReads).fetch_add(1);
    return result;
}

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
    static const auto passOn = next<int (*)(struct pollfd*, nfds_t, int)>("poll");
    const int ready = passOn(fds, count, timeout);
    if (ready > 0) {
        // A wake-up for a watched node (a reader also waits for its stop request on a
        // second descriptor).
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents != 0 && isWatched(fds[i].fd)) {
                wakeUps.fetch_add(1);
                break;
            }
        }
    }
    return ready;
}

// The library's readers are asked to stop through an eventfd: failing it stands for a process
// out of descriptors at a device's arrival.
extern "C" int eventfd(unsigned int count, int flags) noexcept {
    // Only the library's own calls fail: GLib, umockdev and the sanitizers make theirs too.
    int remaining = calledFromLibrary(__builtin_return_address(0)) ? eventfdFailures.load() : 0;
    while (remaining > 0 && !eventfdFailures.compare_exchange_weak(remaining, remaining - 1)) {
    }
    if (remaining > 0) {
        errno = eventfdErrno.load();
        return -1;
    }
    using Eventfd = int (*)(unsigned int, int);
    static const Eventfd real = next<Eventfd>("eventfd");
    return real(count, flags);
}

extern "C" int close(int fd) {
    static const auto passOn = next<int (*)(int)>("close");
    if (fd >= 0 && fd < kDescriptors) watchedDescriptor[fd].store(false, std::memory_order_relaxed);
    return passOn(fd);
}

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
        grabs.push_back(GrabRequest{fd, value});
    } else if (isKeyStateRequest(request) && keyState.load() < 0) {
        // A node that cannot tell its key state (the emulation would answer "nothing held").
        errno = ENOTTY;
        return -1;
    } else if (isKeyStateRequest(request)) {
        unsigned char* bits = static_cast<unsigned char*>(argument);
        std::memset(bits, 0, _IOC_SIZE(request));
        const int held = keyState.load();
        const unsigned codes[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
        for (int i = 0; i < 3; ++i) {
            if (held & (1 << i)) bits[codes[i] / 8] |= 1u << (codes[i] % 8);
        }
        return static_cast<int>(_IOC_SIZE(request));
    }
    return passOn(fd, request, argument);
}

namespace travik {
namespace emulation {

bool linuxSyscallSpy::installed() {
    using Read = ssize_t (*)(int, void*, size_t);
    return reinterpret_cast<Read>(dlsym(RTLD_DEFAULT, "read")) == static_cast<Read>(&::read);
}

void linuxSyscallSpy::watch(const std::vector<std::string>& watched) {
    watching.store(false);
    failureErrno.store(0);
    {
        std::lock_guard<std::mutex> lock(spyMutex);
        terminals = watched;
    }
    for (auto& descriptor : watchedDescriptor) descriptor.store(false, std::memory_order_relaxed);
    wakeUps.store(0);
    dataReads.store(0);
    emptyReads.store(0);
    failedReads.store(0);
    watching.store(!watched.empty());
}

void linuxSyscallSpy::failReads(int error) { failureErrno.store(error); }

CallCounts linuxSyscallSpy::counts() {
    CallCounts counts;
    counts.wakeUps = wakeUps.load();
    counts.dataReads = dataReads.load();
    counts.emptyReads = emptyReads.load();
    counts.failedReads = failedReads.load();
    return counts;
}

std::vector<GrabRequest> linuxSyscallSpy::grabRequests() {
    std::lock_guard<std::mutex> lock(spyMutex);
    return grabs;
}

void linuxSyscallSpy::clearGrabRequests() {
    std::lock_guard<std::mutex> lock(spyMutex);
    grabs.clear();
}

void linuxSyscallSpy::answerKeyState(int buttons) { keyState.store(buttons); }

void linuxSyscallSpy::failEventfd(int count, int error) {
    eventfdErrno.store(error);
    eventfdFailures.store(count);
}

}  // namespace emulation
}  // namespace travik
