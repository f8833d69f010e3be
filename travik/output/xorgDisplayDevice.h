// xorgDisplayDevice ('xorgdisplay::0', or 'any:' for the default display): the display of an X11
// server. It reports the geometry of the server's default screen in pixels and in millimetres
// and the screen's current refresh rate (XRandR); the base class derives the resolution in
// pixels per inch from the first two. DisplayDevice::create makes it for the schemes "any" and
// "xorgdisplay".
//
// Each value is asked of the connection at its first request and then served from a cache for
// the life of the object: later changes of the screen mode are not seen (make a new device to
// see them).
//
// One object holds one X connection and is used by one thread at a time. Defined only in builds
// with X11 (DARARUDUV_WITH_X11); without it DisplayDevice::create reports the schemes as
// unsupported.

#ifndef TRAVIK_OUTPUT_XORGDISPLAYDEVICE_H
#define TRAVIK_OUTPUT_XORGDISPLAYDEVICE_H

#include <memory>

#include "travik/foundation/URI.h"
#include "travik/foundation/xorgDisplay.h"
#include "travik/output/DisplayDevice.h"

namespace travik {

class xorgDisplayDevice : public DisplayDevice {
public:
    // Connects to the display named by the environment (DISPLAY, as Xlib reads it). Throws
    // std::runtime_error "xorgDisplayDevice: can't open display" when that fails.
    xorgDisplayDevice();
    // Connects to the display named by uri.opaque (such as ":0") when it is non-empty, else to
    // the default display; nothing else of uri is read. Throws as the default constructor does.
    explicit xorgDisplayDevice(URI uri);

    xorgDisplayDevice(const xorgDisplayDevice&) = delete;
    xorgDisplayDevice& operator=(const xorgDisplayDevice&) = delete;

    // (0, 0, width, height) of the default screen in pixels. The argument is not used.
    Bounds getBounds(Bounds* defaultValue = nullptr) override;
    // Width and height of the default screen in millimetres, as the server reports them. The
    // argument is not used.
    Size getSize(Size* defaultValue = nullptr) override;
    // The current refresh rate of the default screen in whole hertz (XRandR); 0 when the server
    // reports none (a virtual screen without a mode rate) or has no XRandR. The argument is not
    // used.
    double getRefreshRate(double* defaultValue = nullptr) override;
    // 'xorgdisplay:' with the connection's display name as opaque part (xorgdisplay::0), no
    // query; the text loads back into a device of the same display. expanded is not used.
    URI getURI(bool expanded = false) const override;

    // Closes the connection.
    ~xorgDisplayDevice() override;

private:
    struct DisplayCloser {
        void operator()(Display* connection) const;
    };

    std::unique_ptr<Display, DisplayCloser> display;
    int cached;          // values already read: 1 bounds, 2 size, 4 refresh rate
    Bounds bounds;       // pixels; all 0 until read
    Size size;           // millimetres; all 0 until read
    double refreshRate;  // hertz
};

}  // namespace travik

#endif
