// The schemes of DisplayDevice::create, with the keys that each reads: the one list from which
// the factory dispatches and the README's table "Schemes and keys" is checked (the record types
// are described in travik/foundation/SchemeInfo.h). In dispatch order: "any" (X, else Wayland),
// "xorgdisplay" (the X11 display; unsupported in a build without X11), "wayland" (an output of a
// Wayland compositor; unsupported in a build without Wayland), "dummy" (DummyDisplayDevice.h).

#ifndef TRAVIK_OUTPUT_DISPLAYSCHEMES_H
#define TRAVIK_OUTPUT_DISPLAYSCHEMES_H

#include <vector>

#include "travik/foundation/SchemeInfo.h"

namespace travik {

// The display schemes in dispatch order. Built on first use, never changed; any thread.
const std::vector<SchemeInfo>& displayDeviceSchemes();

}  // namespace travik

#endif
