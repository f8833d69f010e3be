// linuxSyscallSpy: what the library's threads do with the emulated nodes. The executable
// interposes read, poll, ioctl, close and eventfd, ahead of umockdev's preload library and the C
// library, to which every call passes on unchanged unless said otherwise here:
// - it counts the wake-ups and reads of the descriptors of watched terminals (see
//   linuxEmulatedNode::terminal), and can make those reads fail as a broken or unplugged
//   device's do;
// - it records the EVIOCGRAB requests, and answers EVIOCGKEY with chosen buttons or fails it;
// - it can fail eventfd, as a process out of descriptors would.
//
// The same object library interposes open (linuxOpenDenial.h), for nodes the process may not
// open.
//
// The interposers work only when the executable links the object library
// dararuduv_syscall_spy and exports its symbols (see support/emulation/CMakeLists.txt,
// dararuduv_add_syscall_spy); installed() tells. Any thread.

#ifndef DARARUDUV_SUPPORT_EMULATION_LINUXSYSCALLSPY_H
#define DARARUDUV_SUPPORT_EMULATION_LINUXSYSCALLSPY_H

#include <cstdint>
#include <string>
#include <vector>

namespace travik {
namespace emulation {

// One EVIOCGRAB request: the descriptor and the value (1 grab, 0 release).
struct GrabRequest {
    int fd;
    long value;
};

// The calls on watched descriptors since the watch began.
struct CallCounts {
    std::uint64_t wakeUps = 0;      // poll calls that returned a watched descriptor ready
    std::uint64_t dataReads = 0;    // reads that returned bytes
    std::uint64_t emptyReads = 0;   // reads that returned nothing (EAGAIN, another error, 0)
    std::uint64_t failedReads = 0;  // reads failed on purpose (failReads)
};

class linuxSyscallSpy {
public:
    // Whether the process's read is this spy's (the executable exports it).
    static bool installed();

    // Counts from 0 on the descriptors of these terminals ("/dev/pts/N"); an empty list ends
    // the watch. Either way reads stop failing.
    static void watch(const std::vector<std::string>& terminals);
    // From now on reads of watched descriptors fail with error (ENODEV: the device is gone,
    // EIO: it broke) without reaching the node; 0 lets them through again.
    static void failReads(int error);
    static CallCounts counts();

    // The EVIOCGRAB requests made since the last clear, in order.
    static std::vector<GrabRequest> grabRequests();
    static void clearGrabRequests();
    // EVIOCGKEY from now on succeeds with exactly these buttons held (bits 1 left, 2 right,
    // 4 middle); a negative value (the start) makes it fail with ENOTTY, as a node that cannot
    // tell (the emulation itself answers "nothing held", linuxEvdevQueries).
    static void answerKeyState(int buttons);
    // The next count calls of eventfd that the library (dararuduv.so.1) makes fail with error
    // (EMFILE: out of descriptors) without being made; 0 ends it. Calls of other code (GLib,
    // umockdev, the sanitizers' runtimes) always pass.
    static void failEventfd(int count, int error);
};

}  // namespace emulation
}  // namespace travik

#endif
