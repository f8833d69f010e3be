// waylandDisplayDevice ('wayland:', 'wayland:wayland-1?output=headless'): one output of a
// Wayland compositor as the compositor presents it to its clients. DisplayDevice::create makes
// it for the scheme "wayland", and for "any" when there is no X display and WAYLAND_DISPLAY is
// set.
//
// Bounds are in logical pixels, the unit the pointer moves in: the output's logical position
// and size from xdg-output when the compositor offers zxdg_output_manager_v1, else its position
// and current mode divided by its scale (width and height swapped for a 90° or 270° transform).
// The size in millimetres is wl_output's physical size, and the base class computes the
// resolution from both (so a scaled output has fewer pixels per inch than its mode). The refresh
// rate is the current mode's, in hertz (wl_output reports millihertz).
//
// Unlike the X display, which keeps its connection and asks at the first request, this display
// reads everything while it is made and closes the connection before the constructor returns:
// the values are those of that moment (make a new device to see a changed output), and the
// object holds no resource of the compositor. Used by one thread at a time.
//
// Defined only in builds with Wayland (DARARUDUV_WITH_WAYLAND); without it DisplayDevice::create
// reports the scheme as unsupported.

#ifndef TRAVIK_OUTPUT_WAYLANDDISPLAYDEVICE_H
#define TRAVIK_OUTPUT_WAYLANDDISPLAYDEVICE_H

#include <string>

#include "travik/foundation/URI.h"
#include "travik/output/DisplayDevice.h"

namespace travik {

class waylandDisplayDevice : public DisplayDevice {
public:
    // Connects to the compositor of WAYLAND_DISPLAY ("wayland-0" when unset; a relative name is
    // a socket in XDG_RUNTIME_DIR, as libwayland resolves it), reads the first output announced,
    // and disconnects.
    waylandDisplayDevice();
    // As above, with the socket uri.opaque when it is not empty, and the keys of uri.query:
    // "output" (text) the output's name (xdg-output's, or wl_output's from version 4) or its
    // index in announcement order ("0", "1", ...), default the first; "ppi" (double) pixels per
    // inch, 0 or less to compute them (needed for outputs of 0 × 0 mm, such as projectors).
    // Throws std::runtime_error naming the socket:
    //   "waylandDisplayDevice: cannot connect to wayland display 'NAME': <strerror>";
    //   "waylandDisplayDevice: wayland display 'NAME' has no output";
    //   "waylandDisplayDevice: wayland display 'NAME' has no output 'X' (outputs: 'a', 'b')",
    //   an output without name listed by its index;
    //   "waylandDisplayDevice: wayland display 'NAME' failed: <strerror>" when the connection
    //   breaks while it is read.
    explicit waylandDisplayDevice(URI uri);

    // The output's logical position and size, pixels. The argument is not used.
    Bounds getBounds(Bounds* defaultValue = nullptr) override;
    // The output's physical size in millimetres (0 × 0 for outputs that do not know it). The
    // argument is not used.
    Size getSize(Size* defaultValue = nullptr) override;
    // ppi when it is above 0 (stored through hppi and vppi as well), else computed from bounds
    // and size as the base does (NaN or infinite for an output of 0 × 0 mm).
    double getResolution(double* hppi = nullptr, double* vppi = nullptr,
                         double* defaultValue = nullptr) override;
    // The current mode's refresh rate in hertz, fractions kept (59.94); 0 when the compositor
    // reports none. The argument is not used.
    double getRefreshRate(double* defaultValue = nullptr) override;
    // 'wayland:NAME' with the socket name that was connected to, then "output" when it was
    // given, or, when expanded, the chosen output's name (its index when it has none); then
    // "ppi" when above 0 or expanded. The text loads back into a device of the same output.
    URI getURI(bool expanded = false) const override;

    ~waylandDisplayDevice() override;

private:
    std::string socketName;  // as connected to: the URI's, WAYLAND_DISPLAY or "wayland-0"
    std::string outputKey;   // the "output" value as given; empty: the first output
    std::string outputName;  // the chosen output's name, or its index when it has no name
    Bounds bounds;           // logical pixels
    Size size;               // millimetres
    double refreshRate;      // hertz
    double ppi;              // pixels per inch; 0 or less: computed from bounds and size
};

}  // namespace travik

#endif
