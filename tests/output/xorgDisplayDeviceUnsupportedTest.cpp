// A build without X11: the display factory refuses the schemes of the X11 display, naming the
// text it was given (after its default rules). "any:" is refused too when the build has no
// Wayland display either; with one, "any:" is the Wayland display.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/ScopedEnvironment.h"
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

bool waylandSupported() {
    return errorOf("wayland:").rfind("Unsupported display device", 0) != 0;
}

}  // namespace

TEST(XorgDisplayDeviceUnsupported, FactoryRefusesTheX11Schemes) {
    if (waylandSupported()) GTEST_SKIP() << "a build with Wayland: AnyIsTheWaylandDisplay";
    ScopedEnvironment noDisplayDevice("DISPLAY_DEVICE", std::nullopt);
    struct Case {
        const char* text;
        const char* named;  // the text in the message
    };
    const Case cases[] = {
        {"any:", "any:"},
        {"xorgdisplay::0", "xorgdisplay::0"},
        {"", "any:?debugLevel=1"},
        {"default:", "any:?debugLevel=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            std::unique_ptr<DisplayDevice> display(DisplayDevice::create(c.text));
            FAIL() << "made a display";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Unsupported display device: \"") + c.named + "\"");
        }
    }
}

// Without X11, "any:" goes straight to the Wayland display, whose error names the socket.
TEST(XorgDisplayDeviceUnsupported, AnyIsTheWaylandDisplay) {
    if (!waylandSupported()) GTEST_SKIP() << "a build without Wayland";
    ScopedEnvironment noDisplayDevice("DISPLAY_DEVICE", std::nullopt);
    ScopedEnvironment socket("WAYLAND_DISPLAY", "dararuduv-nowhere");
    // A runtime directory that holds no such socket (without one the error says so instead).
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", ::testing::TempDir());
    EXPECT_EQ(errorOf("xorgdisplay::0"), "Unsupported display device: \"xorgdisplay::0\"");
    EXPECT_EQ(errorOf("any:"),
              "waylandDisplayDevice: cannot connect to wayland display 'dararuduv-nowhere': No "
              "such file or directory");
}
