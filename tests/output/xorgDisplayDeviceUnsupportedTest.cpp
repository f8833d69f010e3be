// A build without X11: the display factory refuses the schemes of the X11 display, naming the
// text it was given (after its default rules).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "travik/output/DisplayDevice.h"

using travik::DisplayDevice;
using travik::test::ScopedEnvironment;

TEST(XorgDisplayDeviceUnsupported, FactoryRefusesTheX11Schemes) {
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
