// DisplayDevice: the abstract output device, the screen on which the pointer
// moves. Transfer functions read its resolution (pixels per inch) and
// refresh rate; applications read its bounds. Displays are made from a URI
// by DisplayDevice::create.
//
// A display object is used by one thread at a time; create may be called from
// any thread.

#ifndef TRAVIK_OUTPUT_DISPLAYDEVICE_H
#define TRAVIK_OUTPUT_DISPLAYDEVICE_H

#include <iosfwd>
#include <string>

#include "travik/foundation/URI.h"
#include "travik/foundation/URICheck.h"

namespace travik {

class DisplayDevice {
public:
    // Position and extent in pixels; x, y is the top-left corner of the
    // display in the desktop's coordinates.
    struct Bounds {
        float x;
        float y;
        float width;
        float height;
    };

    // Physical size of the visible area, in millimetres.
    struct Size {
        float width;
        float height;
    };

    // Makes a display from its URI text; the caller owns the result and
    // deletes it through the virtual destructor. An empty text, or one that
    // contains "default:" anywhere, is replaced by the environment variable
    // DISPLAY_DEVICE (empty when unset); a text that is still empty becomes
    // "any:?debugLevel=1". Schemes (exact case): "dummy" makes a
    // DummyDisplayDevice; "xorgdisplay" makes the X11 display, "wayland"
    // the Wayland display (each unsupported in a build without its part);
    // "any" makes the default X display when it opens, else the Wayland
    // display when WAYLAND_DISPLAY is set, else throws std::runtime_error
    // naming both attempts (a build without X11: the Wayland display;
    // PlatformDisplayDevicePrivate.h has the details). An unsupported scheme throws
    // std::runtime_error 'Unsupported display device: "<text>"' (the text
    // after the default rules); constructor errors propagate. The schemes
    // and their keys: displayDeviceSchemes() (DisplaySchemes.h), the README
    // table "Schemes and keys".
    // Without a URICheck the check is lenient: problems in the text (an
    // unknown key, a value that does not read as its type or is out of
    // range; URICheck.h) are each written as one warning line on stderr.
    static DisplayDevice* create(std::string uri);
    // As above, the text checked as check says: URICheck::strict throws
    // std::invalid_argument naming the scheme, the key and the value
    // before anything is made.
    static DisplayDevice* create(std::string uri, URICheck check);
    // As above; a null pointer counts as the empty text.
    static DisplayDevice* create(const char* uri);
    static DisplayDevice* create(const char* uri, URICheck check);

    // Bounds in pixels. defaultValue, when not null, points to the value to
    // return when the display cannot tell.
    virtual Bounds getBounds(Bounds* defaultValue = nullptr) = 0;
    // Physical size in millimetres; defaultValue as for getBounds.
    virtual Size getSize(Size* defaultValue = nullptr) = 0;
    // Resolution in pixels per inch along the diagonal, computed from
    // getBounds and getSize; the horizontal and vertical resolutions are
    // stored through hppi and vppi when they are not null. defaultValue is
    // not used by this computation. A zero width or height in millimetres
    // gives an infinite or NaN resolution (no check is made).
    virtual double getResolution(double* hppi = nullptr, double* vppi = nullptr,
                                 double* defaultValue = nullptr);
    // Refresh rate in hertz; defaultValue as for getBounds.
    virtual double getRefreshRate(double* defaultValue = nullptr) = 0;
    // The display's configuration; expanded also writes settings at their
    // default values. The text form loads back into an equivalent display.
    virtual URI getURI(bool expanded = false) const = 0;
    // Diagnostics level. Base: does nothing.
    virtual void setDebugLevel(int level);
    // Writes a description of the display to out. Base: does nothing.
    virtual void debug(std::ostream& out) const;

    virtual ~DisplayDevice();
};

}  // namespace travik

#endif
