/*
 * Wraps one Xlib connection and answers questions about its default screen. The constructor opens
 * the connection or throws, so the methods use display without a null check. The three getters
 * share the cached bit mask: while its bit is clear, a getter queries, fills its field and sets
 * the bit; afterwards it returns the field. getURI stands outside that scheme and reads the name
 * held by the connection.
 */
#include "travik/output/xorgDisplayDevice.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>
#include <stdexcept>

#include "travik/output/PlatformDisplayDevicePrivate.h"

namespace travik {

namespace {

// Cache bits of xorgDisplayDevice::cached.
const int kCachedBounds = 1;
// Each constant is a bit of its own, so the values load independently: after getBounds and
// getRefreshRate cached is 1 | 4 = 5, and getSize still has to query.
const int kCachedSize = 2;
const int kCachedRefreshRate = 4;

struct ScreenConfigurationDeleter {
    void operator()(XRRScreenConfiguration* configuration) const {
        XRRFreeScreenConfigInfo(configuration);
    }
};
using ScreenConfigurationPtr = std::unique_ptr<XRRScreenConfiguration, ScreenConfigurationDeleter>;

}  // namespace

// The output folder's X11 hook (PlatformDisplayDevicePrivate.h).
bool detail::platformHasXorgDisplay() { return true; }

DisplayDevice* detail::createXorgDisplayDevice(const URI& uri) {
    return new xorgDisplayDevice(uri);
}

void xorgDisplayDevice::DisplayCloser::operator()(Display* connection) const {
    XCloseDisplay(connection);
}

// A URI without opaque part names the default display.
xorgDisplayDevice::xorgDisplayDevice() : xorgDisplayDevice(URI()) {}

xorgDisplayDevice::xorgDisplayDevice(URI uri)
    : cached(0), bounds{0, 0, 0, 0}, size{0, 0}, refreshRate(0) {
    // The pointer borrows uri's own string, which outlives the XOpenDisplay call; null makes Xlib
    // read DISPLAY.
    const char* displayName = uri.opaque.empty() ? nullptr : uri.opaque.c_str();
    display.reset(XOpenDisplay(displayName));
    if (!display) throw std::runtime_error("xorgDisplayDevice: can't open display");
}

DisplayDevice::Bounds xorgDisplayDevice::getBounds(Bounds*) {
    if (!(cached & kCachedBounds)) {
        const int screen = DefaultScreen(display.get());
        bounds.x = 0;
        bounds.y = 0;
        bounds.width = static_cast<float>(DisplayWidth(display.get(), screen));
        bounds.height = static_cast<float>(DisplayHeight(display.get(), screen));
        cached |= kCachedBounds;
    }
    return bounds;
}

DisplayDevice::Size xorgDisplayDevice::getSize(Size*) {
    if (!(cached & kCachedSize)) {
        const int screen = DefaultScreen(display.get());
        size.width = static_cast<float>(DisplayWidthMM(display.get(), screen));
        size.height = static_cast<float>(DisplayHeightMM(display.get(), screen));
        cached |= kCachedSize;
    }
    return size;
}

double xorgDisplayDevice::getRefreshRate(double*) {
    if (!(cached & kCachedRefreshRate)) {
        refreshRate = 0;
        // XRRGetScreenInfo crashes inside the XRandR library on a server without the extension
        // (some nested and remote servers), so ask first; such a server has no rate to tell.
        int eventBase = 0;
        // XRRQueryExtension writes through both pointers, but only its return value matters here.
        int errorBase = 0;
        if (XRRQueryExtension(display.get(), &eventBase, &errorBase)) {
            ScreenConfigurationPtr configuration(XRRGetScreenInfo(
                display.get(), RootWindow(display.get(), DefaultScreen(display.get()))));
            if (configuration) refreshRate = XRRConfigCurrentRate(configuration.get());
        }
        // Set on every path, so a rate of 0 is remembered as well and the server is not asked
        // again.
        cached |= kCachedRefreshRate;
    }
    return refreshRate;
}

URI xorgDisplayDevice::getURI(bool) const {
    URI uri;
    uri.scheme = "xorgdisplay";
    // The connection owns this string, so uri.opaque takes a copy that stays valid after the
    // device is gone.
    const char* name = DisplayString(display.get());
    uri.opaque = name ? name : "";
    return uri;
}

xorgDisplayDevice::~xorgDisplayDevice() {}

}  // namespace travik
