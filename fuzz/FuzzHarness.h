// Shared support of the libFuzzer targets of this folder: reading an input, checking a
// property, and keeping the fuzzed factories away from the machine.
//
// What the targets must never do, whatever the input:
// - start the Linux device manager (it enumerates the real input devices through udev, opens
//   their nodes and may grab them): reached through ZevozozuDevice::create with the schemes
//   "any" and "input", and with the fallback of an empty or "default:" URI;
// - talk to an X server: DisplayDevice::create with "any" and "xorgdisplay", and the function
//   scheme "system" (which reads and may change the server's pointer acceleration);
// - read files other than the ones the target writes itself: a composition names its chain
//   file, and nested chain files could be any file of the machine (a device node that never
//   ends, a terminal that blocks); a "replay" device names its recording.
// isSafeDeviceURI, isSafeDisplayURI and isSafeFunctionURI tell which texts avoid these (the
// targets skip the others), and the platform guard (PlatformGuard.cpp) makes the first two
// impossible anyway: udev_new and XOpenDisplay return null in the fuzz executables, so a route
// the filters miss ends in the library's own "udev_new failed" or "can't open display" errors.

#ifndef TRAVIK_FUZZ_FUZZHARNESS_H
#define TRAVIK_FUZZ_FUZZHARNESS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace travik {
class URI;
namespace fuzz {

// Reads an input front to back; reading past the end yields zeros and empty texts.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte();
    // A signed count in -range...range taken from one byte.
    int smallInt(int range);
    // The bytes up to the next `delimiter` (consumed, not returned) or the end.
    std::string until(char delimiter);
    // Everything not read yet.
    std::string rest();
    bool empty() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Ends the process with a message when `holds` is false (libFuzzer records the input).
void check(bool holds, const char* property, const std::string& detail = std::string());

// Called once by each target's LLVMFuzzerInitialize: checks that the platform guard is in
// place, silences the library's diagnostics (std::cerr and std::clog) so that fuzzing is not
// spent writing warnings, points the factories' environment fallbacks at dummy objects
// (ZEVOZOZU_DEVICE, DISPLAY_DEVICE, ZEVOZOZU_FUNCTION), and sets TZ=UTC.
void initialize();

// URI texts the factories may be given. A device or display text is safe when its scheme (as
// the factory resolves it, environment fallback included) is "dummy" or unknown ("replay",
// which reads the file it names, is not). A function
// text is safe unless it, or a function nested in it (a "subpixel" inner function, the lines
// of the chain file `allowedChainFile`), uses "system", names a chain file other than
// `allowedChainFile`, or holds a NUL byte in a file name it reads.
bool isSafeDeviceURI(const std::string& text);
bool isSafeDisplayURI(const std::string& text);
bool isSafeFunctionURI(const std::string& text, const std::string& allowedChainFile = "");

// True for the values that asString cannot write unambiguously, so that loading their text
// gives another value: a relative value (no scheme) whose text holds a ":" (read back as the
// end of a scheme), a path that begins with "//" behind an empty authority (read back as an
// authority), a host holding "@" without user information (read back as the end of one), and
// a fragment behind an empty query (asString writes no "?", and "#" is only
// recognised after one). Round-trip properties leave these out.
bool hasAmbiguousTextForm(const URI& uri);

// True while udev_new and XOpenDisplay are the guard's (PlatformGuard.cpp).
bool platformGuardActive();

}  // namespace fuzz
}  // namespace travik

#endif
