// The platform hooks of the output folder: how the display schemes reach the platform's displays
// without naming a platform. Each part implements its own hook, or, in a build without it, a
// stand-in does, which returns a null pointer: xorgDisplayDevice.cpp or noXDisplayDevice.cpp
// (X11), waylandDisplayDevice.cpp or noWaylandDisplayDevice.cpp (Wayland).
// travik/output/CMakeLists.txt picks one of each pair by name. PlatformDisplayDevice.cpp, shared
// code, chooses among them for "any".
#ifndef TRAVIK_OUTPUT_PLATFORMDISPLAYDEVICEPRIVATE_H
#define TRAVIK_OUTPUT_PLATFORMDISPLAYDEVICEPRIVATE_H

#include <string>

#include "travik/foundation/URI.h"

namespace travik {

class DisplayDevice;

namespace detail {

// Whether this build has the X11 display (true in xorgDisplayDevice.cpp, false in the stand-in).
bool platformHasXorgDisplay();
// The X11 display of uri (xorgDisplayDevice(uri)), owned by the caller; a null pointer in a
// build without X11. Constructor errors propagate.
DisplayDevice* createXorgDisplayDevice(const URI& uri);

// Whether this build has the Wayland display.
bool platformHasWaylandDisplay();
// The Wayland display of uri (waylandDisplayDevice(uri)), owned by the caller; a null pointer in
// a build without Wayland. Constructor errors propagate.
DisplayDevice* createWaylandDisplayDevice(const URI& uri);

// The display for "any": the X display when the default X display opens; otherwise, when
// WAYLAND_DISPLAY is set, the Wayland display; otherwise std::runtime_error
// 'DisplayDevice: no display for "<text>": X11: <why>; Wayland: <why>'. In a build without
// X11 it is the Wayland display (its errors propagate); in a build with X11 only, the X
// display's error propagates as it is; in a build with neither it throws
// 'Unsupported display device: "<text>"'. text is the URI text that create was given (after
// its default rules), for the messages. The caller owns the result.
DisplayDevice* createAnyDisplayDevice(const URI& uri, const std::string& text);

// The display of an "xorgdisplay" or "wayland" URI through the hook above, or
// 'Unsupported display device: "<text>"' when the build lacks that part.
DisplayDevice* createXorgDisplayOrRefuse(const URI& uri, const std::string& text);
DisplayDevice* createWaylandDisplayOrRefuse(const URI& uri, const std::string& text);

}  // namespace detail
}  // namespace travik

#endif
