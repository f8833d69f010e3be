/*
 * Looks up an event node in udev and collects its resolution, pointing-stick tag and identity.
 * inputNodeProperties goes from path to device number to udev device, then to the parent for the
 * ids and name; each failed step before the device is found returns the defaults with known false.
 * The MOUSE_DPI text goes through parseMouseDpi, where one malformed entry discards the whole
 * list.
 */
#include "travik/functions/linuxInputNodePropertiesPrivate.h"

#include <libudev.h>
#include <sys/stat.h>

#include <string>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "travik/input/linuxUdevPrivate.h"

namespace travik::detail {

namespace {

// A positive decimal number at text, or -1; *end is set past it.
long positiveNumber(const char* text, const char** end) {
    // strtol alone would also accept leading spaces and a sign, so "+800" is turned away here.
    // Without a digit, *end is left untouched.
    if (!std::isdigit(static_cast<unsigned char>(*text))) return -1;
    char* after = nullptr;
    const long value = std::strtol(text, &after, 10);
    *end = after;
    return value > 0 ? value : -1;
}

}  // namespace

// For "800@125 *1600@1000 3200" chosen goes 800, then 1600, and the mark keeps 3200 from replacing
// it, so the result is 1600. "400 800" gives 800, and "800 abc" gives 1000.
int parseMouseDpi(const char* value) {
    const int fallback = 1000;
    if (!value) return fallback;
    long chosen = -1;
    bool marked = false;
    const char* p = value;
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        bool isDefault = false;
        if (*p == '*') {
            isDefault = true;
            ++p;
            if (!std::isdigit(static_cast<unsigned char>(*p))) return fallback;
        }
        const char* end = p;
        const long dpi = positiveNumber(p, &end);
        if (dpi < 0) return fallback;
        p = end;
        if (*p == '@') {
            const long rate = positiveNumber(p + 1, &end);
            if (rate < 0) return fallback;
            p = end;
        }
        if (*p && *p != ' ') return fallback;
        // Stored before marked is set, so the marked entry itself is taken. With two marked
        // entries the first wins.
        if (!marked) chosen = dpi;  // the last entry, until a marked one
        if (isDefault) marked = true;
    }
    // The upper bound also catches numbers too large for long, which strtol returns as LONG_MAX.
    return chosen > 0 && chosen <= 1000000 ? static_cast<int>(chosen) : fallback;
}

InputNodeProperties inputNodeProperties(const std::string& node) {
    InputNodeProperties properties;
    struct stat status {};
    // st_rdev identifies a device only for device files, hence the type check. stat follows
    // symbolic links, so a link to the event node works too.
    if (node.empty() || ::stat(node.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return properties;
    linuxUdevPtr context(udev_new());
    if (!context) return properties;
    linuxUdevDevicePtr device(udev_device_new_from_devnum(context.get(), 'c', status.st_rdev));
    if (!device) return properties;
    properties.known = true;
    const char* stick = udev_device_get_property_value(device.get(), "ID_INPUT_POINTINGSTICK");
    properties.pointingStick = stick && std::string(stick) == "1";
    properties.dpi = properties.pointingStick
                         ? 1000
                         : parseMouseDpi(udev_device_get_property_value(device.get(), "MOUSE_DPI"));
    // The event node's parent is the input device, which carries the ids and the name.
    udev_device* input =
        udev_device_get_parent_with_subsystem_devtype(device.get(), "input", nullptr);
    // The parent belongs to the child device, so it is not released here and must not be used
    // after device is gone.
    if (input) {
        properties.vendorId = hexAttribute(input, "id/vendor");
        properties.productId = hexAttribute(input, "id/product");
        properties.name = attributeOr(input, "name", "");
    }
    return properties;
}

}  // namespace travik::detail
