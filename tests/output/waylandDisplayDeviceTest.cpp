// The Wayland display device against private headless weston compositors
// (tests/support/WestonServer.h). Every expected value is computed from what wayland-info, a
// client of its own, reports for the same compositor.
#include "travik/output/waylandDisplayDevice.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/WaylandInfoReport.h"
#include "tests/support/WestonServer.h"
#include "tests/support/XvfbServer.h"
#include "travik/output/DisplayDevice.h"

using travik::DisplayDevice;
using travik::URI;
using travik::URICheck;
using travik::test::ScopedEnvironment;
using travik::test::WaylandInfoOutput;
using travik::test::WestonOutput;
using travik::test::WestonServer;

namespace {

const double kMillimetresPerInch = 25.4;

#define REQUIRE_WESTON()                                                   \
    do {                                                                   \
        if (!WestonServer::available()) GTEST_SKIP() << "weston is not installed"; \
        if (travik::test::findProgram("wayland-info").empty())             \
            GTEST_SKIP() << "wayland-info is not installed";               \
    } while (0)

// The one output of the compositor as wayland-info sees it; a failure when it sees none.
WaylandInfoOutput askWaylandInfo(const WestonServer& server) {
    travik::test::CommandResult result = server.run({"wayland-info"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::vector<WaylandInfoOutput> outputs = travik::test::parseWaylandInfo(result.out);
    EXPECT_EQ(outputs.size(), 1u) << result.out;
    return outputs.empty() ? WaylandInfoOutput() : outputs.front();
}

std::unique_ptr<DisplayDevice> make(const std::string& text) {
    return std::unique_ptr<DisplayDevice>(DisplayDevice::create(text, URICheck::strict));
}

std::string errorOf(const std::string& text) {
    try {
        make(text);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

size_t openDescriptors() {
    size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) ++count;
        ::closedir(dir);
    }
    return count;
}

// The compositors of the geometry test: a plain output, a scaled one (logical size half the
// mode) and a turned one (logical width and height swapped against the mode).
struct Geometry {
    const char* label;
    WestonOutput output;
};
const Geometry kGeometries[] = {
    {"plain", {1280, 1024, 1, "normal"}},
    {"scaled", {3200, 1800, 2, "normal"}},
    {"turned", {1024, 768, 1, "rotate-90"}},
};

TEST(waylandDisplayDevice, ReportsTheOutputAsWaylandInfoDoes) {
    REQUIRE_WESTON();
    for (const Geometry& geometry : kGeometries) {
        SCOPED_TRACE(geometry.label);
        WestonServer server(geometry.output);
        const WaylandInfoOutput info = askWaylandInfo(server);
        ASSERT_TRUE(info.hasLogical) << "weston offers xdg-output";
        ASSERT_GT(info.widthMm, 0);
        ASSERT_GT(info.heightMm, 0);
        server.exportEnvironment();
        std::unique_ptr<DisplayDevice> display = make("wayland:");

        const DisplayDevice::Bounds bounds = display->getBounds();
        EXPECT_EQ(bounds.x, info.logicalX);
        EXPECT_EQ(bounds.y, info.logicalY);
        EXPECT_EQ(bounds.width, info.logicalWidth);
        EXPECT_EQ(bounds.height, info.logicalHeight);
        const DisplayDevice::Size size = display->getSize();
        EXPECT_EQ(size.width, info.widthMm);
        EXPECT_EQ(size.height, info.heightMm);
        EXPECT_NEAR(display->getRefreshRate(), info.refreshHz, 0.0005);

        // Logical pixels over the physical size: the pointer's pixels per inch.
        double hppi = 0, vppi = 0;
        const double ppi = display->getResolution(&hppi, &vppi);
        const double diagonalPixels = std::hypot(info.logicalWidth, info.logicalHeight);
        const double diagonalInches = std::hypot(info.widthMm, info.heightMm) / kMillimetresPerInch;
        EXPECT_NEAR(ppi, diagonalPixels / diagonalInches, 1e-6);
        EXPECT_NEAR(hppi, info.logicalWidth * kMillimetresPerInch / info.widthMm, 1e-6);
        EXPECT_NEAR(vppi, info.logicalHeight * kMillimetresPerInch / info.heightMm, 1e-6);

        EXPECT_EQ(display->getURI(false).asString(), "wayland:" + server.socketName());
    }
}

// The scaled and turned cases above only prove something if the compositor really made the
// logical size differ from the mode; this guards that premise with wayland-info's own numbers.
TEST(waylandDisplayDevice, TheFixturesLogicalSizeDiffersFromTheMode) {
    REQUIRE_WESTON();
    WestonServer scaled(kGeometries[1].output);
    const WaylandInfoOutput info = askWaylandInfo(scaled);
    EXPECT_EQ(info.scale, 2);
    EXPECT_EQ(info.logicalWidth * info.scale, info.modeWidth);
    EXPECT_EQ(info.logicalHeight * info.scale, info.modeHeight);
    WestonServer turned(kGeometries[2].output);
    const WaylandInfoOutput turnedInfo = askWaylandInfo(turned);
    EXPECT_EQ(turnedInfo.logicalWidth, turnedInfo.modeHeight);
    EXPECT_EQ(turnedInfo.logicalHeight, turnedInfo.modeWidth);
}

TEST(waylandDisplayDevice, ChoosesTheOutputByNameOrIndex) {
    REQUIRE_WESTON();
    WestonServer server;
    const WaylandInfoOutput info = askWaylandInfo(server);
    ASSERT_FALSE(info.name.empty()) << "xdg-output names the output";
    server.exportEnvironment();
    const std::string socket = server.socketName();

    for (const std::string& key : {info.name, std::string("0")}) {
        SCOPED_TRACE(key);
        std::unique_ptr<DisplayDevice> display = make("wayland:?output=" + key);
        EXPECT_EQ(display->getBounds().width, info.logicalWidth);
        EXPECT_EQ(display->getURI(false).asString(), "wayland:" + socket + "?output=" + key);
    }
    // Unnamed, the expanded URI names the output that was chosen.
    EXPECT_EQ(make("wayland:")->getURI(true).asString(),
              "wayland:" + socket + "?output=" + info.name + "&ppi=0");

    const std::string outputs = "(outputs: '" + info.name + "')";
    for (const char* key : {"nowhere", "1", "-1"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(errorOf(std::string("wayland:?output=") + key),
                  "waylandDisplayDevice: wayland display '" + socket + "' has no output '" + key +
                      "' " + outputs);
    }
}

TEST(waylandDisplayDevice, PpiKeyOverridesTheComputedResolution) {
    REQUIRE_WESTON();
    WestonServer server;
    server.exportEnvironment();
    std::unique_ptr<DisplayDevice> display = make("wayland:?ppi=96.5");
    double hppi = 0, vppi = 0;
    EXPECT_EQ(display->getResolution(&hppi, &vppi), 96.5);
    EXPECT_EQ(hppi, 96.5);
    EXPECT_EQ(vppi, 96.5);
    const std::string text = display->getURI(false).asString();
    EXPECT_EQ(text, "wayland:" + server.socketName() + "?ppi=96.5");
    // The text loads back into the same display.
    std::unique_ptr<DisplayDevice> again = make(text);
    EXPECT_EQ(again->getResolution(), 96.5);
    EXPECT_EQ(again->getBounds().width, display->getBounds().width);

    // 0 means computed, as for dummy:.
    std::unique_ptr<DisplayDevice> computed = make("wayland:?ppi=0");
    EXPECT_NE(computed->getResolution(), 0);
    EXPECT_EQ(computed->getResolution(), make("wayland:")->getResolution());
}

// Everything is read while the device is made: it keeps no connection, and it still answers
// once the compositor is gone.
TEST(waylandDisplayDevice, ClosesItsConnectionWhenMade) {
    REQUIRE_WESTON();
    WestonServer server;
    server.exportEnvironment();
    const size_t before = openDescriptors();
    std::unique_ptr<DisplayDevice> display = make("wayland:" + server.socketName());
    EXPECT_EQ(openDescriptors(), before);
    const float width = display->getBounds().width;
    server.stop();
    EXPECT_EQ(display->getBounds().width, width);
    EXPECT_GT(display->getRefreshRate(), 0);
}

TEST(waylandDisplayDevice, NamesTheSocketItCannotReach) {
    REQUIRE_WESTON();
    WestonServer server;  // only for a runtime directory that holds no other socket
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", server.runtimeDir());
    ScopedEnvironment unnamed("WAYLAND_DISPLAY", std::nullopt);
    EXPECT_EQ(errorOf("wayland:dararuduv-nowhere"),
              "waylandDisplayDevice: cannot connect to wayland display 'dararuduv-nowhere': No "
              "such file or directory");
    // Without a name, libwayland's default socket.
    EXPECT_EQ(errorOf("wayland:"),
              "waylandDisplayDevice: cannot connect to wayland display 'wayland-0': No such file "
              "or directory");
}

TEST(waylandDisplayDevice, ASocketByItsPathAndOneThatNeverAnswers) {
    REQUIRE_WESTON();
    WestonServer server;
    server.exportEnvironment();
    // By its path: the same output as by its name, and an inherited WAYLAND_SOCKET (a
    // descriptor of the program's own connection) is neither used nor closed.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ScopedEnvironment inherited("WAYLAND_SOCKET", std::to_string(pair[0]));
    const std::string path = server.runtimeDir() + "/" + server.socketName();
    std::unique_ptr<DisplayDevice> byPath = make("wayland:" + path);
    std::unique_ptr<DisplayDevice> byName = make("wayland:" + server.socketName());
    EXPECT_EQ(byPath->getBounds().width, byName->getBounds().width);
    EXPECT_EQ(byPath->getURI(false).asString(), "wayland:" + path);
    EXPECT_EQ(::fcntl(pair[0], F_GETFD), FD_CLOEXEC) << "the inherited descriptor was closed";
    ::close(pair[0]);
    ::close(pair[1]);

    // A socket that accepts connections and never answers: refused after the timeout.
    const std::string silent = server.runtimeDir() + "/dararuduv-silent";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", silent.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    EXPECT_EQ(errorOf("wayland:dararuduv-silent"),
              "waylandDisplayDevice: wayland display 'dararuduv-silent' did not answer within 5 s");
    ::close(listener);
}

TEST(waylandDisplayDevice, StrictCheckKnowsTheKeys) {
    // The scheme table's keys: refused before any connection is tried.
    for (const char* text : {"wayland:?outputs=0", "wayland:?ppi=many"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(make(text), std::invalid_argument);
    }
}

// "any:" without X: the Wayland display when WAYLAND_DISPLAY is set, else an error naming
// both attempts. With a build without X11 "any:" is always the Wayland display.
TEST(waylandDisplayDevice, AnyFallsBackToWaylandWithoutX) {
    REQUIRE_WESTON();
    const bool withX11 = errorOf("xorgdisplay:").rfind("Unsupported display device", 0) != 0;
    WestonServer server;
    ScopedEnvironment noX("DISPLAY", travik::test::displayWithoutServer());
    server.exportEnvironment();
    std::unique_ptr<DisplayDevice> display = make("any:");
    EXPECT_EQ(display->getURI(false).asString(), "wayland:" + server.socketName());
    EXPECT_EQ(display->getBounds().width, askWaylandInfo(server).logicalWidth);

    if (!withX11) return;
    {
        ScopedEnvironment unnamed("WAYLAND_DISPLAY", std::nullopt);
        EXPECT_EQ(errorOf("any:"),
                  "DisplayDevice: no display for \"any:\": X11: xorgDisplayDevice: can't open "
                  "display; Wayland: WAYLAND_DISPLAY is not set");
    }
    {
        ScopedEnvironment missing("WAYLAND_DISPLAY", "dararuduv-nowhere");
        EXPECT_EQ(errorOf("any:"),
                  "DisplayDevice: no display for \"any:\": X11: xorgDisplayDevice: can't open "
                  "display; Wayland: waylandDisplayDevice: cannot connect to wayland display "
                  "'dararuduv-nowhere': No such file or directory");
    }
}

// With an X display as well, "any:" keeps choosing X (a Wayland session with XWayland).
TEST(waylandDisplayDevice, AnyPrefersTheXDisplay) {
    REQUIRE_WESTON();
    if (errorOf("xorgdisplay:").rfind("Unsupported display device", 0) == 0) {
        GTEST_SKIP() << "a build without X11";
    }
    if (!travik::test::XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    WestonServer weston;
    travik::test::XvfbServer xvfb;
    weston.exportEnvironment();
    xvfb.exportDisplay();
    EXPECT_EQ(make("any:")->getURI(false).scheme, "xorgdisplay");
}

}  // namespace
