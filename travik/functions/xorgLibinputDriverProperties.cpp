#include "travik/functions/xorgLibinputDriverPropertiesPrivate.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Last: Xlibint.h, Xlib's interface for extension code, declares XESetError (the per-connection
// error hook used below) and defines macros such as min and max that would break the C++
// headers.
#include <X11/Xlibint.h>

namespace travik::detail {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// Xlib hands an X error to the process-wide handler, whose default prints it and ends the
// process: a pointer unplugged between the listing of the devices and the reading of its
// properties (BadDevice) must not end the application. The connection is this reader's own,
// so a hook on it alone takes every error of its requests; the request that failed returns
// no data, and the device is skipped. Non-zero tells Xlib the error is handled.
int ignoreError(Display*, xError*, XExtCodes*, int*) { return 1; }

// One device property as XIGetProperty returns it: 8-bit items as bytes, 32-bit items as
// 32-bit words (not longs, unlike XGetWindowProperty).
struct Property {
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes;
    unsigned long items = 0;
};

std::optional<Property> readProperty(Display* display, int device, Atom name) {
    if (name == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // 4096 32-bit units: far more than a curve of 64 points.
    if (XIGetProperty(display, device, name, 0, 4096, False, AnyPropertyType, &type, &format,
                      &items, &after, &data) != Success)
        return std::nullopt;
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (type == None || !data) return std::nullopt;
    Property property;
    property.type = type;
    property.format = format;
    property.items = items;
    property.bytes.assign(data, data + items * static_cast<unsigned long>(format / 8));
    return property;
}

std::vector<double> floats(const Property& property, Atom floatType) {
    std::vector<double> values;
    if (property.type != floatType || property.format != 32) return values;
    for (unsigned long i = 0; i < property.items; ++i) {
        float value = 0.0f;
        std::memcpy(&value, property.bytes.data() + 4 * i, sizeof value);
        values.push_back(static_cast<double>(value));  // exact: every float is a double
    }
    return values;
}

struct Atoms {
    Atom speed, profile, node, floatType;
    Atom motionPoints, motionStep, fallbackPoints, fallbackStep;
};

// The custom curve the driver gives libinput for pointer motion: the motion curve when it is
// usable, else the fallback curve.
void readCustomCurve(Display* display, int device, const Atoms& atoms,
                     SystemLibinputSettings* settings) {
    const std::pair<Atom, Atom> curves[] = {{atoms.motionPoints, atoms.motionStep},
                                            {atoms.fallbackPoints, atoms.fallbackStep}};
    for (const auto& [pointsName, stepName] : curves) {
        const std::optional<Property> points = readProperty(display, device, pointsName);
        const std::optional<Property> step = readProperty(display, device, stepName);
        if (!points || !step) continue;
        const std::vector<double> pointValues = floats(*points, atoms.floatType);
        const std::vector<double> stepValues = floats(*step, atoms.floatType);
        if (pointValues.size() >= 2 && stepValues.size() == 1 && stepValues[0] > 0.0) {
            settings->customPoints = pointValues;
            settings->customStep = stepValues[0];
            return;
        }
    }
}

std::optional<XorgLibinputDevice> readDevice(Display* display, const XIDeviceInfo& info,
                                             const Atoms& atoms) {
    const std::optional<Property> speed = readProperty(display, info.deviceid, atoms.speed);
    const std::optional<Property> profile = readProperty(display, info.deviceid, atoms.profile);
    if (!speed || !profile) return std::nullopt;
    const std::vector<double> speedValues = floats(*speed, atoms.floatType);
    if (speedValues.size() != 1 || profile->format != 8 || profile->items < 2)
        return std::nullopt;
    XorgLibinputDevice device;
    device.name = info.name ? info.name : "";
    device.settings.speed = speedValues[0];
    static const char* const kProfiles[] = {"adaptive", "flat", "custom"};
    for (unsigned long i = 0; i < profile->items && i < 3; ++i) {
        if (profile->bytes[i]) {
            device.settings.profile = kProfiles[i];
            break;
        }
    }
    if (device.settings.profile == "custom")
        readCustomCurve(display, info.deviceid, atoms, &device.settings);
    if (const std::optional<Property> node = readProperty(display, info.deviceid, atoms.node)) {
        if (node->format == 8 && node->type == XA_STRING)
            device.node.assign(node->bytes.begin(), node->bytes.end());
        // The driver writes the terminating NUL into the property.
        while (!device.node.empty() && device.node.back() == '\0') device.node.pop_back();
    }
    return device;
}

}  // namespace

std::optional<XorgLibinputDevice> xorgLibinputDriverDevice(const char* displayName,
                                                           const std::string& node) {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(displayName));
    if (!display) return std::nullopt;
    // A private extension record gives the connection a hook of its own; it lives and dies
    // with the connection.
    if (XExtCodes* codes = XAddExtension(display.get()))
        XESetError(display.get(), codes->extension, &ignoreError);
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display.get(), "XInputExtension", &opcode, &event, &error))
        return std::nullopt;
    int major = 2, minor = 0;
    if (XIQueryVersion(display.get(), &major, &minor) != Success) return std::nullopt;
    Display* d = display.get();
    // Only-if-exists: a server where no device ever had the property does not know the name.
    const Atoms atoms{XInternAtom(d, "libinput Accel Speed", True),
                      XInternAtom(d, "libinput Accel Profile Enabled", True),
                      XInternAtom(d, "Device Node", True),
                      XInternAtom(d, "FLOAT", True),
                      XInternAtom(d, "libinput Accel Custom Motion Points", True),
                      XInternAtom(d, "libinput Accel Custom Motion Step", True),
                      XInternAtom(d, "libinput Accel Custom Fallback Points", True),
                      XInternAtom(d, "libinput Accel Custom Fallback Step", True)};
    if (atoms.speed == None || atoms.profile == None || atoms.floatType == None)
        return std::nullopt;
    int count = 0;
    std::unique_ptr<XIDeviceInfo, void (*)(XIDeviceInfo*)> devices(
        XIQueryDevice(d, XIAllDevices, &count), XIFreeDeviceInfo);
    std::optional<XorgLibinputDevice> first;
    for (int i = 0; devices && i < count; ++i) {
        if (devices.get()[i].use != XISlavePointer) continue;
        std::optional<XorgLibinputDevice> device = readDevice(d, devices.get()[i], atoms);
        if (!device) continue;
        if (!node.empty() && device->node == node) return device;
        if (!first) first = std::move(device);
    }
    return first;
}

}  // namespace travik::detail
