// linuxOpenDenial: nodes that the process may not open, as a user without access to
// /dev/input sees them. It interposes open, open64, openat and openat64, ahead of umockdev's
// preload library and the C library: an open of a denied path (compared as the caller gives
// it, "/dev/input/event5") fails with the chosen errno; every other call passes on unchanged.
//
// Two ways in:
// - linked into a test executable (the object library dararuduv_syscall_spy, with the other
//   interposers of linuxSyscallSpy.h), controlled by deny() and allow();
// - preloaded into a child process (the module dararuduv_open_denial, named before umockdev's
//   library in LD_PRELOAD: preloadEnvironment() builds the entries), where the environment
//   variable DARARUDUV_DENIED_NODES lists the paths that fail with EACCES, separated by ':'.
//
// Any thread.

#ifndef DARARUDUV_SUPPORT_EMULATION_LINUXOPENDENIAL_H
#define DARARUDUV_SUPPORT_EMULATION_LINUXOPENDENIAL_H

#include <string>
#include <vector>

namespace travik {
namespace emulation {

class linuxOpenDenial {
public:
    // The variable that a preloaded copy reads once, at its first open.
    static constexpr const char* kVariable = "DARARUDUV_DENIED_NODES";

    // From now on opens of path, a device node under /dev/, fail with error (EACCES: the
    // permission is refused). Other paths are never denied.
    static void deny(const std::string& path, int error);
    // Opens of path pass on again; allow("") lets every path through.
    static void allow(const std::string& path);
    // The number of opens refused so far: a wait on it tells that an attempt was made.
    static unsigned long refusals();

    // The "NAME=value" entries that make a child process (started with this process's
    // environment plus these) fail to open paths with EACCES: DARARUDUV_DENIED_NODES, and
    // LD_PRELOAD with the module at modulePath put before umockdev's library (after the
    // sanitizer runtime, which must come first).
    static std::vector<std::string> preloadEnvironment(const std::string& modulePath,
                                                       const std::vector<std::string>& paths);
};

}  // namespace emulation
}  // namespace travik

#endif
