// The hook through which DisplayDevice::create reaches the platform's display without naming a
// platform: defined by the X11 part (xorgDisplayDevice.cpp), or, in a build without X11, by a
// stand-in that reports the schemes as unsupported (linuxNoXDisplayDevice.cpp).
#ifndef TRAVIK_OUTPUT_PLATFORMDISPLAYDEVICEPRIVATE_H
#define TRAVIK_OUTPUT_PLATFORMDISPLAYDEVICEPRIVATE_H

#include <string>

#include "travik/foundation/URI.h"

namespace travik {

class DisplayDevice;

// The platform's display for an "any" or "xorgdisplay" URI, owned by the caller. text is the
// URI text that create was given (after its default rules), for the error message: without a
// platform display this throws std::runtime_error 'Unsupported display device: "<text>"'.
// Constructor errors propagate.
DisplayDevice* createPlatformDisplayDevice(const URI& uri, const std::string& text);

}  // namespace travik

#endif
