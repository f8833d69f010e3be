// Test support: interposes ioctl and read in the test executable (ahead of
// the umockdev preload library and the C library, to which every call not
// named here passes on unchanged), to see the grab requests the library makes
// and to play device answers that the emulated nodes cannot give.

#ifndef TRAVIK_TESTS_INPUT_LINUXSYSCALLSPY_H
#define TRAVIK_TESTS_INPUT_LINUXSYSCALLSPY_H

#include <cstddef>
#include <cerrno>
#include <string>
#include <vector>

namespace travik {
namespace test {

// One EVIOCGRAB request: the descriptor and the value (1 grab, 0 release).
struct GrabRequest {
    int fd;
    long value;
};
// The EVIOCGRAB requests made since the last clear, in order.
std::vector<GrabRequest> grabRequests();
void clearGrabRequests();

// EVIOCGKEY from now on succeeds with exactly these buttons held (bits 1
// left, 2 right, 4 middle); a negative value passes it on to the emulation,
// which fails it.
void answerKeyState(int buttons);

// Watches the reads of the descriptors opened on this terminal ("/dev/pts/N",
// see Testbed::terminalOf; an empty name ends the watch). With fail set they
// fail with error (ENODEV by default, as reads of an unplugged device do).
// Both counters start
// at 0: readsWithData counts the reads that returned bytes, failedReads the
// reads failed on purpose.
void watchReadsOf(const std::string& terminal, bool fail = false, int error = ENODEV);
std::size_t readsWithData();
std::size_t failedReads();

}  // namespace test
}  // namespace travik

#endif
