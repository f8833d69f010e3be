// The X11 display device against private Xvfb servers. Every expected value is what Xlib and
// XRandR report to a connection of the test's own; screen modes are changed with xrandr, a
// second client.
#include "travik/output/xorgDisplayDevice.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XvfbServer.h"
#include "travik/output/DisplayDevice.h"

// Last: Xlib defines macros (None, Bool, Status) that would clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

using travik::DisplayDevice;
using travik::URI;
using travik::xorgDisplayDevice;
using travik::test::ScopedEnvironment;
using travik::test::displayWithoutServer;
using travik::test::XvfbServer;

namespace {

const char* const kCantOpen = "xorgDisplayDevice: can't open display";

// The default screen as a fresh Xlib connection sees it.
struct ScreenReport {
    int width = 0, height = 0;      // pixels
    int widthMm = 0, heightMm = 0;  // millimetres
    int rate = -1;                  // XRRConfigCurrentRate, hertz
};

ScreenReport askXlib(const std::string& displayName) {
    ScreenReport report;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) {
        ADD_FAILURE() << "cannot connect to " << displayName;
        return report;
    }
    const int screen = DefaultScreen(display);
    report.width = DisplayWidth(display, screen);
    report.height = DisplayHeight(display, screen);
    report.widthMm = DisplayWidthMM(display, screen);
    report.heightMm = DisplayHeightMM(display, screen);
    if (XRRScreenConfiguration* config = XRRGetScreenInfo(display, RootWindow(display, screen))) {
        report.rate = XRRConfigCurrentRate(config);
        XRRFreeScreenConfigInfo(config);
    }
    XCloseDisplay(display);
    return report;
}

// Runs xrandr against the server; a failing xrandr fails the test.
void xrandr(const XvfbServer& server, std::vector<std::string> args) {
    args.insert(args.begin(), "xrandr");
    travik::test::CommandResult result = server.run(args);
    ASSERT_EQ(result.exitStatus, 0) << "xrandr failed: " << result.err;
}

// Adds a mode with a refresh rate (Xvfb's own modes have none) and switches the screen to it,
// then sets the physical size. Modelines as cvt(1) computes them for 60 Hz.
struct Mode {
    const char* name;
    std::vector<std::string> timings;
};
const Mode k1920x1080At60 = {"1920x1080_60.00",
                             {"173.00", "1920", "2048", "2248", "2576", "1080", "1083", "1088",
                              "1120", "-hsync", "+vsync"}};
const Mode k1024x768At60 = {"1024x768_60.00",
                            {"63.50", "1024", "1072", "1176", "1328", "768", "771", "775", "798",
                             "-hsync", "+vsync"}};

void switchMode(const XvfbServer& server, const Mode& mode, const std::string& millimetres) {
    std::vector<std::string> newMode = {"--newmode", mode.name};
    newMode.insert(newMode.end(), mode.timings.begin(), mode.timings.end());
    xrandr(server, newMode);
    xrandr(server, {"--addmode", "screen", mode.name});
    xrandr(server, {"--output", "screen", "--mode", mode.name});
    xrandr(server, {"--fbmm", millimetres});
}

void expectSameScreen(xorgDisplayDevice& device, const ScreenReport& expected) {
    const DisplayDevice::Bounds bounds = device.getBounds();
    EXPECT_EQ(bounds.x, 0.0f);
    EXPECT_EQ(bounds.y, 0.0f);
    EXPECT_EQ(bounds.width, static_cast<float>(expected.width));
    EXPECT_EQ(bounds.height, static_cast<float>(expected.height));
    const DisplayDevice::Size size = device.getSize();
    EXPECT_EQ(size.width, static_cast<float>(expected.widthMm));
    EXPECT_EQ(size.height, static_cast<float>(expected.heightMm));
    EXPECT_EQ(device.getRefreshRate(), static_cast<double>(expected.rate));
}

int openDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) ++count;
        ::closedir(dir);
    }
    return count;
}

std::string constructionError(const std::function<void()>& construct) {
    try {
        construct();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

class XorgDisplayDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    }
};

TEST_F(XorgDisplayDeviceTest, ReportsTheDefaultScreenAsXlibDoes) {
    struct Case {
        const char* what;
        std::vector<std::string> serverArguments;
        bool with60HzMode;  // switch to 1920x1080 at 60 Hz on 510 x 287 mm
        ScreenReport expected;
    };
    const std::vector<Case> cases = {
        // Xvfb's own mode has no rate; its size follows from its default 100 dpi.
        {"Xvfb's default mode", {"-screen", "0", "1280x1024x24"}, false, {1280, 1024, 325, 260, 0}},
        {"a 60 Hz mode", {"-screen", "0", "1920x1080x24"}, true, {1920, 1080, 510, 287, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XvfbServer server(c.serverArguments);
        if (c.with60HzMode) switchMode(server, k1920x1080At60, "510x287");
        const ScreenReport xlib = askXlib(server.displayName());
        EXPECT_EQ(xlib.width, c.expected.width);
        EXPECT_EQ(xlib.height, c.expected.height);
        EXPECT_EQ(xlib.widthMm, c.expected.widthMm);
        EXPECT_EQ(xlib.heightMm, c.expected.heightMm);
        EXPECT_EQ(xlib.rate, c.expected.rate);

        xorgDisplayDevice device(URI("xorgdisplay:" + server.displayName()));
        expectSameScreen(device, xlib);

        // The base computation from these numbers.
        const double widthInches = xlib.widthMm / 25.4;
        const double heightInches = xlib.heightMm / 25.4;
        double hppi = 0, vppi = 0;
        const double ppi = device.getResolution(&hppi, &vppi);
        EXPECT_NEAR(hppi, xlib.width / widthInches, 1e-9);
        EXPECT_NEAR(vppi, xlib.height / heightInches, 1e-9);
        EXPECT_NEAR(ppi,
                    std::hypot(xlib.width, xlib.height) / std::hypot(widthInches, heightInches),
                    1e-9);
    }
}

TEST_F(XorgDisplayDeviceTest, KeepsTheFirstValuesAfterAModeChange) {
    XvfbServer server({"-screen", "0", "1920x1080x24"});
    xorgDisplayDevice device(URI("xorgdisplay:" + server.displayName()));
    const ScreenReport before = askXlib(server.displayName());
    expectSameScreen(device, before);

    switchMode(server, k1024x768At60, "300x200");
    const ScreenReport after = askXlib(server.displayName());
    ASSERT_EQ(after.width, 1024);
    ASSERT_EQ(after.heightMm, 200);
    ASSERT_EQ(after.rate, 60);
    ASSERT_NE(after.rate, before.rate);

    // The rate is a new request to the server at every ask: the cache is what keeps it.
    expectSameScreen(device, before);
    // A new device sees the new mode.
    xorgDisplayDevice fresh(URI("xorgdisplay:" + server.displayName()));
    expectSameScreen(fresh, after);
}

TEST_F(XorgDisplayDeviceTest, DescribesItselfByItsDisplayAndReopensIt) {
    XvfbServer named({"-screen", "0", "1920x1080x24"});
    XvfbServer byDefault({"-screen", "0", "800x600x24"});
    byDefault.exportDisplay();
    ScopedEnvironment noDisplayDevice("DISPLAY_DEVICE", std::nullopt);

    xorgDisplayDevice device(URI("xorgdisplay:" + named.displayName()));
    const URI uri = device.getURI(false);
    EXPECT_EQ(uri, device.getURI(true));
    EXPECT_EQ(uri.scheme, "xorgdisplay");
    EXPECT_EQ(uri.opaque, named.displayName());
    EXPECT_EQ(uri.query, "");
    EXPECT_EQ(uri.asString(), "xorgdisplay:" + named.displayName());

    // Each text reaches the server it names, not the one of DISPLAY (and back).
    struct Case {
        std::string text;
        const XvfbServer* server;
    };
    const std::vector<Case> cases = {
        {uri.asString(), &named},
        {"any:" + named.displayName(), &named},
        {"any:?debugLevel=1", &byDefault},
        {"any:", &byDefault},
        {"xorgdisplay:", &byDefault},
        {"", &byDefault},
        {"default:", &byDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        std::unique_ptr<DisplayDevice> made(DisplayDevice::create(c.text));
        auto* reopened = dynamic_cast<xorgDisplayDevice*>(made.get());
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->getURI().asString(), "xorgdisplay:" + c.server->displayName());
        expectSameScreen(*reopened, askXlib(c.server->displayName()));
    }
    xorgDisplayDevice fromEnvironment;
    EXPECT_EQ(fromEnvironment.getURI().opaque, byDefault.displayName());
}

TEST_F(XorgDisplayDeviceTest, ClosesItsConnection) {
    XvfbServer server;
    const int before = openDescriptors();
    {
        xorgDisplayDevice device(URI("xorgdisplay:" + server.displayName()));
        device.getRefreshRate();
        EXPECT_EQ(openDescriptors(), before + 1);
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(XorgDisplayDeviceTest, RefusesAMissingDisplay) {
    const std::string nowhere = displayWithoutServer();
    const int before = openDescriptors();
    {
        ScopedEnvironment noDisplay("DISPLAY", std::nullopt);
        ScopedEnvironment noDisplayDevice("DISPLAY_DEVICE", std::nullopt);
        EXPECT_EQ(constructionError([] { xorgDisplayDevice device; }), kCantOpen);
        EXPECT_EQ(constructionError([] { xorgDisplayDevice device(URI("any:?debugLevel=1")); }),
                  kCantOpen);
        // "any:" names the X display's error; a build with Wayland adds its own attempt
        // (tests/output/waylandDisplayDeviceTest.cpp has the whole text).
        ScopedEnvironment noWayland("WAYLAND_DISPLAY", std::nullopt);
        for (const char* text : {"", "any:"}) {
            const std::string error =
                constructionError([text] { delete DisplayDevice::create(text); });
            EXPECT_NE(error.find(kCantOpen), std::string::npos) << error;
        }
    }
    {
        // Named, or through DISPLAY.
        const URI named("xorgdisplay:" + nowhere);
        EXPECT_EQ(constructionError([&] { xorgDisplayDevice device(named); }), kCantOpen);
        ScopedEnvironment display("DISPLAY", nowhere);
        EXPECT_EQ(constructionError([] { xorgDisplayDevice device; }), kCantOpen);
        EXPECT_EQ(constructionError([] { delete DisplayDevice::create("xorgdisplay:"); }),
                  kCantOpen);
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(XorgDisplayDeviceTest, ServerWithoutXRandRHasNoRefreshRate) {
    // XRRGetScreenInfo itself would crash on such a server.
    XvfbServer server({"-screen", "0", "1280x1024x24", "-extension", "RANDR"});
    xorgDisplayDevice device(URI("xorgdisplay:" + server.displayName()));
    EXPECT_EQ(device.getRefreshRate(), 0.0);
    EXPECT_EQ(device.getBounds().width, 1280.0f);
    EXPECT_EQ(device.getSize().width, 325.0f);
}

}  // namespace
