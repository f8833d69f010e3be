// The choice behind "any" (PlatformDisplayDevicePrivate.h): X first, because a Wayland session
// with XWayland also sets DISPLAY, and the X display is what "any" meant before Wayland was
// supported; the Wayland display only when a compositor is named in the environment, so that a
// machine with neither reports both attempts instead of a socket name that was only guessed.
#include <cstdlib>
#include <stdexcept>

#include "travik/output/PlatformDisplayDevicePrivate.h"

namespace travik {
namespace detail {

namespace {

std::runtime_error unsupported(const std::string& text) {
    return std::runtime_error("Unsupported display device: \"" + text + "\"");
}

// uri under another scheme; without its opaque part unless keepOpaque.
URI asScheme(const std::string& scheme, const URI& uri, bool keepOpaque) {
    URI result;
    result.scheme = scheme;
    if (keepOpaque) result.opaque = uri.opaque;
    result.query = uri.query;
    return result;
}

}  // namespace

DisplayDevice* createXorgDisplayOrRefuse(const URI& uri, const std::string& text) {
    if (!platformHasXorgDisplay()) throw unsupported(text);
    return createXorgDisplayDevice(uri);
}

DisplayDevice* createWaylandDisplayOrRefuse(const URI& uri, const std::string& text) {
    if (!platformHasWaylandDisplay()) throw unsupported(text);
    return createWaylandDisplayDevice(uri);
}

DisplayDevice* createAnyDisplayDevice(const URI& uri, const std::string& text) {
    const bool haveX11 = platformHasXorgDisplay();
    const bool haveWayland = platformHasWaylandDisplay();
    if (!haveX11 && !haveWayland) throw unsupported(text);
    // "any::0" names an X display; Wayland gets only the keys and takes WAYLAND_DISPLAY.
    if (!haveX11) return createWaylandDisplayDevice(asScheme("wayland", uri, false));

    std::string xFailure;
    try {
        return createXorgDisplayDevice(asScheme("xorgdisplay", uri, true));
    } catch (const std::runtime_error& error) {
        // A build with X11 only reports the X display's error as it is.
        if (!haveWayland) throw;
        xFailure = error.what();
    }

    const char* waylandName = std::getenv("WAYLAND_DISPLAY");
    std::string waylandFailure = "WAYLAND_DISPLAY is not set";
    if (waylandName && *waylandName) {
        try {
            return createWaylandDisplayDevice(asScheme("wayland", uri, false));
        } catch (const std::runtime_error& error) {
            waylandFailure = error.what();
        }
    }
    throw std::runtime_error("DisplayDevice: no display for \"" + text + "\": X11: " + xFailure +
                             "; Wayland: " + waylandFailure);
}

}  // namespace detail
}  // namespace travik
