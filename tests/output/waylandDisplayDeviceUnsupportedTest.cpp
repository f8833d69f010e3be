// A build without Wayland: the display factory refuses the "wayland" scheme, naming the text it
// was given, and "any:" keeps the X display's own error when there is no X server, whatever
// WAYLAND_DISPLAY says.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XvfbServer.h"
#include "travik/output/DisplayDevice.h"

using travik::DisplayDevice;
using travik::test::ScopedEnvironment;

namespace {

std::string errorOf(const std::string& text) {
    try {
        std::unique_ptr<DisplayDevice> display(DisplayDevice::create(text));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(made a display)";
}

}  // namespace

TEST(WaylandDisplayDeviceUnsupported, FactoryRefusesTheWaylandScheme) {
    for (const char* text : {"wayland:", "wayland:wayland-1?output=0&ppi=96"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(errorOf(text), std::string("Unsupported display device: \"") + text + "\"");
    }
}

TEST(WaylandDisplayDeviceUnsupported, AnyDoesNotTryWayland) {
    ScopedEnvironment noX("DISPLAY", travik::test::displayWithoutServer());
    ScopedEnvironment socket("WAYLAND_DISPLAY", "wayland-0");
    const bool withX11 = errorOf("xorgdisplay:").rfind("Unsupported display device", 0) != 0;
    EXPECT_EQ(errorOf("any:"), withX11 ? std::string("xorgDisplayDevice: can't open display")
                                       : std::string("Unsupported display device: \"any:\""));
}
