// UnreadableDevice: a device that the device manager found but cannot use, and why.

#ifndef TRAVIK_INPUT_UNREADABLEDEVICE_H
#define TRAVIK_INPUT_UNREADABLEDEVICE_H

#include <string>

#include "travik/input/ZevozozuDeviceDescriptor.h"

namespace travik {

struct UnreadableDevice {
    // The device as it would be listed once attached: its URI (on Linux the node that could
    // not be opened, input:/dev/input/event5), identifiers and names.
    ZevozozuDeviceDescriptor descriptor;
    // Why it cannot be used, in words for people, with the system's error text where there is
    // one ("Permission denied"). Free text: compare it with nothing but for display.
    std::string reason;
};

}  // namespace travik

#endif
