// The outputs of a Wayland compositor as one connection sees them: what waylandDisplayDevice
// reads at creation. The protocol is spoken here and nowhere else; the caller gets plain values.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_OUTPUT_WAYLANDOUTPUTLISTINGPRIVATE_H
#define TRAVIK_OUTPUT_WAYLANDOUTPUTLISTINGPRIVATE_H

#include <string>
#include <vector>

namespace travik {
namespace detail {

// One wl_output, with its xdg-output when the compositor offers that protocol.
struct WaylandOutputReport {
    std::string name;                        // xdg-output's, else wl_output's (version 4); or ""
    int x = 0, y = 0;                        // wl_output.geometry position, compositor pixels
    int widthMm = 0, heightMm = 0;           // wl_output.geometry physical size, millimetres
    int transform = 0;                       // wl_output.geometry transform (WL_OUTPUT_TRANSFORM_*)
    int modeWidth = 0, modeHeight = 0;       // current mode, device pixels
    int refreshMilliHz = 0;                  // current mode, millihertz
    int scale = 1;                           // wl_output.scale
    bool hasLogical = false;                 // whether xdg-output described it
    int logicalX = 0, logicalY = 0;          // xdg-output logical position, logical pixels
    int logicalWidth = 0, logicalHeight = 0; // xdg-output logical size, logical pixels
};

// Connects to the compositor at socketName (a name in XDG_RUNTIME_DIR or an absolute path),
// collects every output in announcement order, and disconnects. Throws std::runtime_error
// "waylandDisplayDevice: cannot connect to wayland display '<socketName>': <strerror>", or
// "waylandDisplayDevice: wayland display '<socketName>' failed: <strerror>" when the
// connection breaks while it is read.
std::vector<WaylandOutputReport> listWaylandOutputs(const std::string& socketName);

}  // namespace detail
}  // namespace travik

#endif
