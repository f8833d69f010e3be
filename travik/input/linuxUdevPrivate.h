// udev at the edge: one deleter per udev type with a std::unique_ptr alias for
// each, and the small lookups the Linux device manager makes on udev devices
// (uriFromDevice and findEvDev are public: linuxZevozozuDeviceManager.h).
// Internal to the library (includes libudev.h).
//
// libudev objects are not thread-safe: the manager calls these on its event
// thread only (see linuxZevozozuDeviceManager.h).

#ifndef TRAVIK_INPUT_LINUXUDEVPRIVATE_H
#define TRAVIK_INPUT_LINUXUDEVPRIVATE_H

#include <libudev.h>

#include <memory>
#include <string>

#include "travik/foundation/URI.h"
#include "travik/input/linuxZevozozuDeviceManager.h"

namespace travik {
namespace detail {

struct linuxUdevEnumerateDeleter {
    void operator()(udev_enumerate* enumerate) const { udev_enumerate_unref(enumerate); }
};

using linuxUdevPtr = std::unique_ptr<udev, linuxUdevDeleter>;
using linuxUdevMonitorPtr = std::unique_ptr<udev_monitor, linuxUdevMonitorDeleter>;
using linuxUdevDevicePtr = std::unique_ptr<udev_device, linuxUdevDeviceDeleter>;
using linuxUdevEnumeratePtr = std::unique_ptr<udev_enumerate, linuxUdevEnumerateDeleter>;

// Whether the input device above a mouse node reports relative motion only:
// false when its "capabilities/abs" has a leading hexadecimal number other
// than 0 (a touchpad), otherwise whether "capabilities/rel" has one. False
// without a parent.
bool outputsRelative(udev_device* device);

// The text of a sysfs attribute, or fallback when the device lacks it.
std::string attributeOr(udev_device* device, const char* name, const char* fallback);
// A sysfs attribute read as a hexadecimal number (its leading hex digits), or
// 0 when the device lacks it.
int hexAttribute(udev_device* device, const char* name);

// The report rate, in hertz, of a USB interrupt endpoint polled every
// bInterval (the "ep_81/bInterval" attribute: hexadecimal, "0a") on a bus of
// the given speed (the "speed" attribute: megabits per second as the kernel
// writes them; nullptr when the device has none), or -1 when the two do not
// describe an endpoint USB allows, so that the rate estimated from the reports
// applies. A forged or broken description may hold anything.
//   Low and full speed ("1.5", "12"), and no speed: bInterval counts 1 ms
//   frames, 1 to 255, so the rate is 1000 / bInterval ("0a" gives 100 Hz).
//   High speed and faster ("480", "5000", "10000", "20000"): the period is
//   2^(bInterval-1) micro-frames of 125 us, bInterval 1 to 16, so the rate is
//   8000 / 2^(bInterval-1) (1 gives 8000 Hz, 4 gives 1000 Hz).
//   Any other speed text, a bInterval that is not hexadecimal digits only or
//   is outside its range: -1.
double endpointFrequencyHz(const char* bInterval, const char* speed);

// The report rate of the USB mouse above an event node, or -1: the
// endpointFrequencyHz of its "usb_interface" ancestor's "ep_81/bInterval"
// and its "usb_device" ancestor's "speed".
double detectedFrequencyOf(udev_device* eventDevice);

// The udev value, or "NULL" when there is none (for the diagnostic dump).
inline const char* orNull(const char* text) { return text ? text : "NULL"; }

}  // namespace detail
}  // namespace travik

#endif
