// The platform hook of the output folder: how DisplayDevice::create reaches the platform's display
// without naming a platform. Implemented by the X11 part (xorgDisplayDevice.cpp), or, in a build
// without X11, by the stand-in noXDisplayDevice.cpp, which reports the schemes as unsupported.
// travik/output/CMakeLists.txt picks one of the two by name.
#ifndef TRAVIK_OUTPUT_PLATFORMDISPLAYDEVICEPRIVATE_H
#define TRAVIK_OUTPUT_PLATFORMDISPLAYDEVICEPRIVATE_H

#include <string>

#include "travik/foundation/URI.h"

namespace travik {

class DisplayDevice;

namespace detail {

// The platform's display for an "any" or "xorgdisplay" URI, owned by the caller. text is the
// URI text that create was given (after its default rules), for the error message: without a
// platform display this throws std::runtime_error 'Unsupported display device: "<text>"'.
// Constructor errors propagate.
DisplayDevice* createPlatformDisplayDevice(const URI& uri, const std::string& text);

}  // namespace detail
}  // namespace travik

#endif
