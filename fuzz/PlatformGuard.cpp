// The platform guard of the fuzz executables: they define udev_new and XOpenDisplay
// themselves, and an executable's exported definitions come before those of the libraries it
// loads, so the library's calls land here. Both refuse, as they do on a machine without udev
// or without an X server: the device manager then throws "linuxZevozozuDeviceManager: udev_new
// failed" before it starts a thread or opens a node, and every X11 object reports that it
// can't open its display. Nothing a fuzzed URI names can reach the machine's input devices or
// an X server, even through a route that the filters of FuzzHarness.cpp do not foresee.

#include <dlfcn.h>

#include "FuzzHarness.h"

extern "C" {

struct udev;
struct _XDisplay;

__attribute__((visibility("default"))) struct udev* udev_new(void) { return nullptr; }

__attribute__((visibility("default"))) struct _XDisplay* XOpenDisplay(const char*) {
    return nullptr;
}

}  // extern "C"

namespace travik {
namespace fuzz {

bool platformGuardActive() {
    return dlsym(RTLD_DEFAULT, "udev_new") == reinterpret_cast<void*>(&udev_new) &&
           dlsym(RTLD_DEFAULT, "XOpenDisplay") == reinterpret_cast<void*>(&XOpenDisplay);
}

}  // namespace fuzz
}  // namespace travik
