// X input device properties: finding an input device of the X server and changing one of its
// 8-bit integer properties, and the start-up step that makes the X touchpad driver release its
// grab of the PS/2 touchpad's kernel event device so that the Linux reader sees its motion.
#ifndef TRAVIK_INPUT_XORGINPUTDEVICEPROPERTIES_H
#define TRAVIK_INPUT_XORGINPUTDEVICEPROPERTIES_H

#include "travik/foundation/xorgDisplay.h"

// The X input extension's device record, declared as <X11/extensions/XInput.h> declares it, so
// that this header needs no X11 header.
struct _XDeviceInfo;
typedef struct _XDeviceInfo XDeviceInfo;

namespace travik {

// Finds the input device named by `name` among the server's input devices (XListInputDevices).
// A name made only of the digits 0-9 is a device identifier read in decimal (the empty name is
// identifier 0); any other name must equal the device's name exactly. With `onlyExtension`
// non-zero the core pointer and core keyboard are skipped. Returns null when no device matches,
// and also when two devices match, after printing a warning to stderr that asks for the device
// identifier instead. The returned entry lives in the device list, which is left allocated (the
// caller must not free it). `display` is an open connection and `name` is not null; any thread
// may call, using `display` as Xlib allows (one thread at a time per connection). Defined only
// in builds with X11 (DARARUDUV_WITH_X11).
XDeviceInfo* find_device_info(Display* display, const char* name, int onlyExtension);

// Sets the property `property` (created if the device lacks it) of the device `info` to one
// 8-bit XA_INTEGER item holding `value`, and waits until the server has handled the request.
// Failures are printed to stderr, never thrown and never fatal: "unable to find the device" for
// a null `info`, "unable to open the device" when the server refuses to open it, and "unable to
// change the device property '<property>'" when it refuses the change. The X errors of its own
// requests are caught by an error hook on `display` (set up at the first call for that
// connection, and inert outside these calls); the process-wide handler is never changed, and
// every other error still reaches the application's handler. The caller keeps ownership of
// `display` and `info`; threads as for find_device_info. Defined only in builds with X11
// (DARARUDUV_WITH_X11).
void executeCommand(Display* display, XDeviceInfo* info, const char* property, unsigned char value);

// Asks the X server of the environment's DISPLAY to switch off the grab of the device
// "SynPS/2 Synaptics TouchPad" ("Synaptics Grab Event Device" set to 0) and restarts the device
// ("Device Enabled" 0, then 1) so that its driver reopens the kernel device without the grab.
// Silent without a display or without such a device; never throws. Opens and closes its own
// display connection, so any thread may call it. Called once by the Linux device manager's
// constructor (through the input folder's platform hook, PlatformInputPrivate.h).
void enableSynapticsTouchpad();

}  // namespace travik

#endif
