#include "travik/input/xorgInputDeviceProperties.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// Last: Xlibint.h, Xlib's interface for extension code, declares the per-connection hooks used
// below (XESetError, XESetCloseDisplay) and defines macros such as min and max that would break
// the C++ headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/Xlibint.h>

#include "travik/input/PlatformInputPrivate.h"

namespace travik {

namespace {

// The X server's name of the PS/2 touchpad whose driver grabs the kernel event device.
const char* const kTouchpadName = "SynPS/2 Synaptics TouchPad";

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct DeviceListDeleter {
    void operator()(XDeviceInfo* list) const { XFreeDeviceList(list); }
};
using DeviceListPtr = std::unique_ptr<XDeviceInfo, DeviceListDeleter>;

// How a device is named: by identifier (a name of digits only, the empty name being 0) or by
// its name.
struct DeviceKey {
    bool byIdentifier = false;
    // False for a number too large for any identifier: then no device matches.
    bool identifierFits = true;
    XID identifier = 0;
};

DeviceKey readDeviceKey(const char* name) {
    DeviceKey key;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return key;
    }
    key.byIdentifier = true;
    const XID limit = (std::numeric_limits<XID>::max)();  // parenthesised: Xlibint.h defines max
    for (const char* c = name; *c; ++c) {
        XID digit = static_cast<XID>(*c - '0');
        if (key.identifier > (limit - digit) / 10) {
            key.identifierFits = false;
            return key;
        }
        key.identifier = key.identifier * 10 + digit;
    }
    return key;
}

// The single device of `list` named by `name`; null when there is none or more than one.
XDeviceInfo* findInList(XDeviceInfo* list, int count, const char* name, int onlyExtension) {
    const DeviceKey key = readDeviceKey(name);
    if (key.byIdentifier && !key.identifierFits) return nullptr;
    XDeviceInfo* found = nullptr;
    for (int i = 0; i < count; ++i) {
        XDeviceInfo* device = &list[i];
        // Uses 0 and 1 (IsXPointer, IsXKeyboard) are the core devices; extension devices have
        // the uses from 2 (IsXExtensionDevice) on.
        if (onlyExtension && (device->use == IsXPointer || device->use == IsXKeyboard)) continue;
        const bool matches = key.byIdentifier
                                 ? device->id == key.identifier
                                 : device->name && std::strcmp(device->name, name) == 0;
        if (!matches) continue;
        if (found) {
            std::fprintf(stderr,
                         "Warning: There are multiple devices named '%s'.\n"
                         "To ensure the correct one is selected, please use the device ID "
                         "instead.\n\n",
                         name);
            std::fflush(stderr);
            return nullptr;
        }
        found = device;
    }
    return found;
}

// Xlib's default error handler ends the process, and the server answers with an error both an
// XOpenDevice that it refuses (a core device: BadDevice) and a property change that it or the
// driver refuses (BadAccess, BadValue, BadMatch). A start-up step must never end the
// application, so these requests run under this trap. The process-wide handler stays as it is:
// the connection gets an error hook of its own (a private extension record, as in
// xorgSystemPointerAcceleration.cpp), which Xlib consults for the errors that it reads while it
// waits for a reply. Every request made under the trap is followed by such a wait (a reply, or
// XSync), so its errors all reach the hook. The hook counts the errors of the trap that runs on
// its own thread for that connection and passes every other one on, so the application's
// handler sees its own errors as before.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display), outer_(current()) {
        // Answers to earlier requests belong to the handler in place when they were made.
        XSync(display_, False);
        hookConnection(display_);
        current() = this;
    }

    ~ErrorTrap() {
        XSync(display_, False);
        current() = outer_;
    }

    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits until the server has handled every request made so far; true when any failed.
    bool failed() {
        XSync(display_, False);
        return errors_ != 0;
    }

private:
    // The innermost trap of the calling thread: a connection is used by one thread at a time,
    // and Xlib runs the hook on the thread that waits for the reply.
    static ErrorTrap*& current() {
        thread_local ErrorTrap* trap = nullptr;
        return trap;
    }

    // Non-zero tells Xlib that the error is handled, and *status is what the request that
    // failed returns (0: failure, so XOpenDevice gives null).
    static int handle(Display* display, xError*, XExtCodes*, int* status) {
        ErrorTrap* trap = current();
        if (!trap || trap->display_ != display) return 0;
        ++trap->errors_;
        *status = 0;
        return 1;
    }

    // The connections that carry the hook. An extension record lives as long as its connection,
    // so each connection gets one, once; its close hook drops the entry, so that a connection
    // opened later at the same address gets a record of its own. Never destroyed: a connection
    // may close during process exit.
    struct Hooked {
        std::mutex mutex;
        std::set<Display*> displays;
    };
    static Hooked& hooked() {
        static Hooked* instance = new Hooked();
        return *instance;
    }

    static int forget(Display* display, XExtCodes*) {
        Hooked& h = hooked();
        std::lock_guard<std::mutex> lock(h.mutex);
        h.displays.erase(display);
        return 0;
    }

    static void hookConnection(Display* display) {
        Hooked& h = hooked();
        std::lock_guard<std::mutex> lock(h.mutex);
        if (h.displays.count(display)) return;
        XExtCodes* codes = XAddExtension(display);
        if (!codes) return;  // out of memory: the errors go to the application's handler
        XESetCloseDisplay(display, codes->extension, &ErrorTrap::forget);
        XESetError(display, codes->extension, &ErrorTrap::handle);
        h.displays.insert(display);
    }

    Display* display_;
    ErrorTrap* outer_;  // the trap this one is nested in, on this thread
    int errors_ = 0;
};

// Keeps a device list whose entry was handed out by find_device_info for the rest of the
// process: the caller holds a pointer into it and has no way to free it. Held here rather than
// dropped, so the lists stay reachable (a leak checker sees them as owned, not lost); the
// registry itself is never destroyed, so no entry dies under a caller during process exit.
void keepForever(DeviceListPtr list) {
    static std::mutex registryMutex;
    static auto* registry = new std::vector<DeviceListPtr>();
    std::lock_guard<std::mutex> lock(registryMutex);
    registry->push_back(std::move(list));
}

}  // namespace

XDeviceInfo* find_device_info(Display* display, const char* name, int onlyExtension) {
    int count = 0;
    DeviceListPtr list(XListInputDevices(display, &count));
    if (!list || count <= 0) return nullptr;
    XDeviceInfo* found = findInList(list.get(), count, name, onlyExtension);
    // The caller holds an entry of the list, so the list must stay; without a match nothing
    // refers to it and it is freed here.
    if (found) keepForever(std::move(list));
    return found;
}

void executeCommand(Display* display, XDeviceInfo* info, const char* property,
                    unsigned char value) {
    if (!info) {
        std::fputs("unable to find the device\n", stderr);
        std::fflush(stderr);
        return;
    }
    ErrorTrap trap(display);
    XDevice* device = XOpenDevice(display, info->id);
    if (!device) {
        std::fputs("unable to open the device\n", stderr);
        std::fflush(stderr);
        return;
    }
    Atom atom = XInternAtom(display, property, False);
    XChangeDeviceProperty(display, device, atom, XA_INTEGER, 8, PropModeReplace, &value, 1);
    XCloseDevice(display, device);
    if (trap.failed()) {
        std::fprintf(stderr,
                     "unable to change the device property '%s' of the input device '%s' "
                     "(id %lu) to %u: the X server refused the request\n",
                     property, info->name ? info->name : "", static_cast<unsigned long>(info->id),
                     static_cast<unsigned>(value));
        std::fflush(stderr);
    }
}

void enableSynapticsTouchpad() {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return;
    int count = 0;
    // Declared after the display, so the list is freed before the display closes.
    DeviceListPtr list(XListInputDevices(display.get(), &count));
    if (!list || count <= 0) return;
    XDeviceInfo* touchpad = findInList(list.get(), count, kTouchpadName, 0);
    if (!touchpad) return;
    executeCommand(display.get(), touchpad, "Synaptics Grab Event Device", 0);
    // Disabling and enabling the device makes the driver reopen it, now without its grab.
    executeCommand(display.get(), touchpad, "Device Enabled", 0);
    executeCommand(display.get(), touchpad, "Device Enabled", 1);
}

// The touchpad hook of the input folder (PlatformInputPrivate.h) in builds with X11.
void detail::releaseTouchpadGrab() { enableSynapticsTouchpad(); }

}  // namespace travik
