// The tools' defaults in a Wayland session without X (a private headless weston): the "any:"
// display is the Wayland display, the tools name it, and the function defaults to "system:"
// as under X.

#include <gtest/gtest.h>

#include <string>

#include "ToolProcess.h"
#include "WestonServer.h"

namespace travik {
namespace test {
namespace {

TEST(waylandToolsTest, MonitorNamesTheWaylandDisplay) {
    if (!WestonServer::available()) GTEST_SKIP() << "weston is not installed";
    WestonServer server;
    const ToolResult result = ToolProcess::run(
        {toolPath("dararuduv-monitor"), "--device", "dummy:", "--duration", "0", "--function",
         "sigmoid:"},
        {"DISPLAY=" + displayWithoutServer(), "XDG_RUNTIME_DIR=" + server.runtimeDir(),
         "WAYLAND_DISPLAY=" + server.socketName()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("note:"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("display wayland:" + server.socketName() + " ("), std::string::npos)
        << result.err;
}

// With a Wayland display the default function is "system:", as with an X display, and it runs
// without an X server: it becomes the compositor's libinput acceleration.
TEST(waylandToolsTest, MonitorDefaultsToSystemOnAWaylandDisplay) {
    if (!WestonServer::available()) GTEST_SKIP() << "weston is not installed";
    WestonServer server;
    const ToolResult result = ToolProcess::run(
        {toolPath("dararuduv-monitor"), "--device", "dummy:", "--duration", "0"},
        {"DISPLAY=" + displayWithoutServer(), "XDG_RUNTIME_DIR=" + server.runtimeDir(),
         "WAYLAND_DISPLAY=" + server.socketName()});
    // Under Wayland "system:" is the compositor's libinput: with nothing stored, its defaults.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find("[1] system:\n"), 0u) << result.out;
    EXPECT_NE(result.err.find("function libinput:"), std::string::npos) << result.err;
}

// Without either display the tools fall back to their dummy display, saying what was tried.
TEST(waylandToolsTest, MonitorFallsBackToTheDummyNamingBothAttempts) {
    if (!WestonServer::available()) GTEST_SKIP() << "weston is not installed";
    WestonServer server;  // a runtime directory without the named socket
    const ToolResult result = ToolProcess::run(
        {toolPath("dararuduv-monitor"), "--device", "dummy:", "--duration", "0"},
        {"DISPLAY=" + displayWithoutServer(), "XDG_RUNTIME_DIR=" + server.runtimeDir(),
         "WAYLAND_DISPLAY=dararuduv-nowhere"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("cannot connect to wayland display 'dararuduv-nowhere'"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("display dummy:"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("[1] sigmoid:\n"), 0u) << result.out;
}

}  // namespace
}  // namespace test
}  // namespace travik
