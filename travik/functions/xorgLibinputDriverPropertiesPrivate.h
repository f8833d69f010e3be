// The pointer acceleration of an X pointer device driven by the libinput X driver, read from
// the driver's device properties. The driver switches the server's own acceleration off for
// its devices (so the core pointer control changes nothing that moves) and hands the motion to
// libinput with these settings:
//   "libinput Accel Speed"            FLOAT/32, 1 item: the speed, a float32
//   "libinput Accel Profile Enabled"  INTEGER/8, 2 items [adaptive, flat] (driver 1.3+: 3
//                                     items, [adaptive, flat, custom])
//   "libinput Accel Custom Motion Points" / "... Motion Step", falling back to
//   "... Fallback Points" / "... Fallback Step" (FLOAT/32; driver 1.3+ only): the custom curve
//   "Device Node"                     STRING/8: the event node the driver opened
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_XORGLIBINPUTDRIVERPROPERTIESPRIVATE_H
#define TRAVIK_FUNCTIONS_XORGLIBINPUTDRIVERPROPERTIESPRIVATE_H

#include <optional>
#include <string>

#include "travik/functions/SystemLibinputURIPrivate.h"

namespace travik::detail {

struct XorgLibinputDevice {
    std::string name;  // the X device's name, for messages
    std::string node;  // its "Device Node", empty when it has none
    SystemLibinputSettings settings;  // dpi left at 1000: the caller reads the node's
};

// The slave pointer of the server of displayName (null: DISPLAY) whose "Device Node" is node,
// or, when none is (or node is empty), the first slave pointer, in the server's order, that
// has the speed and profile properties; empty when no slave pointer has both or the display
// cannot be opened. The speed is the property's float32 widened exactly. The profile is the
// first enabled flag; none enabled reads as adaptive. Opens and closes its own connection.
std::optional<XorgLibinputDevice> xorgLibinputDriverDevice(const char* displayName,
                                                           const std::string& node);

}  // namespace travik::detail

#endif
