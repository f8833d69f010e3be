#include "travik/input/linuxUdevPrivate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace travik {

void linuxUdevDeleter::operator()(udev* context) const { udev_unref(context); }
void linuxUdevMonitorDeleter::operator()(udev_monitor* monitor) const {
    udev_monitor_unref(monitor);
}
void linuxUdevDeviceDeleter::operator()(udev_device* device) const { udev_device_unref(device); }

URI uriFromDevice(udev_device* device) {
    URI uri;
    const char* node = udev_device_get_devnode(device);
    if (!node) return uri;
    uri.scheme = "input";
    uri.path = node;
    return uri;
}

udev_device* findEvDev(udev* context, udev_device* device) {
    udev_device* parent = udev_device_get_parent(device);  // owned by device
    if (!parent) return nullptr;
    detail::linuxUdevEnumeratePtr enumerate(udev_enumerate_new(context));
    if (!enumerate) return nullptr;
    udev_enumerate_add_match_parent(enumerate.get(), parent);
    udev_enumerate_scan_devices(enumerate.get());
    static const char kEventPrefix[] = "/dev/input/event";
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        detail::linuxUdevDevicePtr candidate(
            udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
        if (!candidate) continue;
        const char* node = udev_device_get_devnode(candidate.get());
        if (node && std::strncmp(node, kEventPrefix, sizeof(kEventPrefix) - 1) == 0) {
            return candidate.release();
        }
    }
    return nullptr;
}

namespace detail {

namespace {

// The leading hexadecimal number of a capability bit mask such as
// "3" or "260800000000003" (the first word is the highest), or 0.
unsigned long leadingHex(const char* text) { return text ? std::strtoul(text, nullptr, 16) : 0; }

// The endpoint interval as sysfs writes it, hexadecimal digits only ("0a"), or -1 for any other
// text. Values past 255, the largest a descriptor holds, read as 256 (so that no text of any
// length overflows).
int endpointIntervalOf(const char* text) {
    if (!text || !*text) return -1;
    int interval = 0;
    for (const char* c = text; *c; ++c) {
        const unsigned char digit = static_cast<unsigned char>(*c);
        if (!std::isxdigit(digit)) return -1;
        const int value = std::isdigit(digit) ? digit - '0' : std::tolower(digit) - 'a' + 10;
        interval = std::min(interval * 16 + value, 256);
    }
    return interval;
}

// The "speed" texts the kernel writes for a USB bus, and whether the bus counts an interrupt
// endpoint's interval as an exponent of 125 us micro-frames (high speed and faster) rather
// than in 1 ms frames.
struct UsbSpeed {
    const char* text;
    bool microFrames;
};
const UsbSpeed kUsbSpeeds[] = {{"1.5", false},  {"12", false},    {"480", true},
                               {"5000", true}, {"10000", true}, {"20000", true}};

}  // namespace

bool outputsRelative(udev_device* device) {
    udev_device* parent = udev_device_get_parent(device);
    if (!parent) return false;
    const char* absolute = udev_device_get_sysattr_value(parent, "capabilities/abs");
    if (absolute && leadingHex(absolute) != 0) return false;
    const char* relative = udev_device_get_sysattr_value(parent, "capabilities/rel");
    if (!relative) return false;
    return leadingHex(relative) != 0;
}

std::string attributeOr(udev_device* device, const char* name, const char* fallback) {
    const char* value = udev_device_get_sysattr_value(device, name);
    return value ? value : fallback;
}

int hexAttribute(udev_device* device, const char* name) {
    return static_cast<int>(leadingHex(udev_device_get_sysattr_value(device, name)));
}

double endpointFrequencyHz(const char* bInterval, const char* speed) {
    bool microFrames = false;
    if (speed) {
        const UsbSpeed* found = std::find_if(
            std::begin(kUsbSpeeds), std::end(kUsbSpeeds),
            [speed](const UsbSpeed& known) { return std::strcmp(known.text, speed) == 0; });
        if (found == std::end(kUsbSpeeds)) return -1.0;
        microFrames = found->microFrames;
    }
    const int interval = endpointIntervalOf(bInterval);
    if (microFrames) {
        if (interval < 1 || interval > 16) return -1.0;
        return std::ldexp(8000.0, 1 - interval);  // 8000 / 2^(interval-1)
    }
    if (interval < 1 || interval > 255) return -1.0;
    return 1000.0 / interval;
}

double detectedFrequencyOf(udev_device* eventDevice) {
    udev_device* interfaceDevice =
        udev_device_get_parent_with_subsystem_devtype(eventDevice, "usb", "usb_interface");
    if (!interfaceDevice) return -1.0;
    const char* interval = udev_device_get_sysattr_value(interfaceDevice, "ep_81/bInterval");
    udev_device* usbDevice =
        udev_device_get_parent_with_subsystem_devtype(eventDevice, "usb", "usb_device");
    const char* speed = usbDevice ? udev_device_get_sysattr_value(usbDevice, "speed") : nullptr;
    return endpointFrequencyHz(interval, speed);
}

}  // namespace detail
}  // namespace travik
