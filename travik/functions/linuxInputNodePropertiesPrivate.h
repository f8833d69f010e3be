// What the "system" scheme needs to know about the event node of the function's input device:
// its resolution as libinput reads it (udev's MOUSE_DPI), whether it is a pointing stick, and
// the identity under which KDE
// stores its settings (vendor and product id, name). Read through udev.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_LINUXINPUTNODEPROPERTIESPRIVATE_H
#define TRAVIK_FUNCTIONS_LINUXINPUTNODEPROPERTIESPRIVATE_H

#include <string>

namespace travik::detail {

struct InputNodeProperties {
    bool known = false;  // udev knows the node; the members below are empty/0 otherwise
    int vendorId = 0;    // the input device's id/vendor (hexadecimal in sysfs)
    int productId = 0;   // its id/product
    std::string name;    // its name, as the kernel reports it
    int dpi = 1000;      // parseMouseDpi of its MOUSE_DPI property (1000 without one)
    // udev tags it ID_INPUT_POINTINGSTICK: libinput runs its pointing-stick filter, which
    // has no resolution (dpi is then 1000 whatever MOUSE_DPI says).
    bool pointingStick = false;
};

// The resolution libinput takes from a MOUSE_DPI value: entries "DPI" or "DPI@RATE" separated
// by spaces, the one marked with a leading "*" if any, else the last one. 1000 for null, for
// an empty list and for a malformed one (an entry that is not a positive number, a rate that
// is not positive, a "*" not followed by a digit).
int parseMouseDpi(const char* value);

// The properties of the event node (such as "/dev/input/event5"); known is false when the
// path is not a character device udev knows (the other members then keep their defaults).
InputNodeProperties inputNodeProperties(const std::string& node);

}  // namespace travik::detail

#endif
