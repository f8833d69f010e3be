#include "linuxReadCounter.h"

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

namespace {

const int kDescriptors = 4096;  // descriptors above this are never counted

// Per descriptor: 0 not looked at yet, 1 watched, 2 not watched. Reset when
// the watch changes; a descriptor's terminal is looked up once.
std::atomic<unsigned char> verdicts[kDescriptors];
std::atomic<bool> counting{false};
std::mutex terminalsMutex;
std::vector<std::string> watched;  // guarded by terminalsMutex
std::atomic<std::uint64_t> wakeUps{0};
std::atomic<std::uint64_t> dataReads{0};
std::atomic<std::uint64_t> emptyReads{0};

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool isWatched(int fd) {
    if (!counting.load(std::memory_order_relaxed) || fd < 0 || fd >= kDescriptors) return false;
    unsigned char verdict = verdicts[fd].load(std::memory_order_relaxed);
    if (verdict == 0) {
        char link[64];
        std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
        char target[256];
        const ssize_t length = readlink(link, target, sizeof(target) - 1);
        verdict = 2;
        if (length > 0) {
            target[length] = '\0';
            std::lock_guard<std::mutex> lock(terminalsMutex);
            for (const std::string& terminal : watched)
                if (terminal == target) verdict = 1;
        }
        verdicts[fd].store(verdict, std::memory_order_relaxed);
    }
    return verdict == 1;
}

}  // namespace

namespace bench {

void watchTerminals(const std::vector<std::string>& terminals) {
    counting.store(false);
    {
        std::lock_guard<std::mutex> lock(terminalsMutex);
        watched = terminals;
    }
    for (auto& verdict : verdicts) verdict.store(0, std::memory_order_relaxed);
    wakeUps.store(0);
    dataReads.store(0);
    emptyReads.store(0);
    counting.store(!terminals.empty());
}

ReadCounts readCounts() {
    ReadCounts counts;
    counts.wakeUps = wakeUps.load();
    counts.dataReads = dataReads.load();
    counts.emptyReads = emptyReads.load();
    return counts;
}

}  // namespace bench

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
    static const auto passOn = next<int (*)(struct pollfd*, nfds_t, int)>("poll");
    const int ready = passOn(fds, count, timeout);
    const int error = errno;  // the look-up below may change it
    if (ready > 0) {
        // A wake-up for a watched node (a reader also waits for its stop
        // request on a second descriptor).
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents != 0 && isWatched(fds[i].fd)) {
                wakeUps.fetch_add(1);
                break;
            }
        }
    }
    errno = error;
    return ready;
}

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    static const auto passOn = next<ssize_t (*)(int, void*, size_t)>("read");
    const ssize_t result = passOn(fd, buffer, count);
    const int error = errno;  // the caller looks at it: EAGAIN ends a batch
    if (isWatched(fd)) (result > 0 ? dataReads : emptyReads).fetch_add(1);
    errno = error;
    return result;
}
