#include "travik/input/linuxUdevPrivate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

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

double endpointFrequencyHz(unsigned bInterval, double speedMbps) {
    if (bInterval == 0) return -1.0;
    // USB 2.0, interrupt endpoints: high-speed devices (480 Mbit/s) and
    // faster count bInterval as an exponent of 125 us micro-frames; slower
    // ones count it in 1 ms frames.
    if (speedMbps >= 480.0) return 8000.0 / std::ldexp(1.0, static_cast<int>(bInterval) - 1);
    return 1000.0 / bInterval;
}

double detectedFrequencyOf(udev_device* eventDevice) {
    udev_device* interfaceDevice =
        udev_device_get_parent_with_subsystem_devtype(eventDevice, "usb", "usb_interface");
    if (!interfaceDevice) return -1.0;
    const char* interval = udev_device_get_sysattr_value(interfaceDevice, "ep_81/bInterval");
    if (!interval) return -1.0;
    udev_device* usbDevice =
        udev_device_get_parent_with_subsystem_devtype(eventDevice, "usb", "usb_device");
    const char* speed = usbDevice ? udev_device_get_sysattr_value(usbDevice, "speed") : nullptr;
    return endpointFrequencyHz(static_cast<unsigned>(leadingHex(interval)),
                               speed ? std::strtod(speed, nullptr) : 0.0);
}

}  // namespace detail
}  // namespace travik
