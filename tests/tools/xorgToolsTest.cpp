// The tools' defaults under a private X server (Xvfb): the "any:" display is the X display
// and the function defaults to "system:", the server's own acceleration.

#include <gtest/gtest.h>

#include <string>

#include "ToolProcess.h"
#include "XvfbServer.h"
// Last: Xlib's macros clash with names elsewhere.
#include "../functions/xorgPointerControl.h"

namespace travik {
namespace test {
namespace {

TEST(xorgToolsTest, MonitorDefaultsToTheXDisplayAndItsAcceleration) {
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    const ToolResult result = ToolProcess::run(
        {toolPath("dararuduv-monitor"), "--device", "dummy:", "--duration", "0"},
        {"DISPLAY=" + server.displayName()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("note:"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("display xorgdisplay:" + server.displayName() + " ("),
              std::string::npos)
        << result.err;
    // "system:" became the emulation of the server's settings (its defaults, 2/1 above 4,
    // leave the URI without arguments).
    EXPECT_NE(result.err.find(", function xorg:\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("[1] system:\n"), 0u) << result.out;
}

TEST(xorgToolsTest, PlotDrawsTheSystemFunction) {
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    const ToolResult result =
        ToolProcess::run({toolPath("dararuduv-plot"), "--csv", "--max-counts", "10", "system:"},
                         {"DISPLAY=" + server.displayName()});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 12u) << result.out;
    // Below the threshold of 4 counts the classic profile leaves the counts as they are.
    EXPECT_EQ(lines[2].rfind("1,", 0), 0u);
    EXPECT_NE(lines[2].find(",1,"), std::string::npos) << lines[2];
}

// A plot never sets the server: "system:" with keys that would set it is refused with exit
// status 2, and the server's acceleration reads the same before and after.
TEST(xorgToolsTest, PlotRefusesSystemURIsThatSetTheServer) {
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    const PointerControl before = pointerControlOf(server.displayName());
    for (const std::string uri :
         {"system:?num=9&thr=1", "system:?server=1.21&den=3",
          "subpixel:?transFunc=system%253A%253Fnum%253D9&cardinality=10&widgetSize=100"}) {
        const ToolResult result =
            ToolProcess::run({toolPath("dararuduv-plot"), "--csv", uri},
                             {"DISPLAY=" + server.displayName()});
        EXPECT_EQ(result.status, 2) << uri << "\n" << result.err;
        EXPECT_NE(result.err.find("would set the X server's pointer acceleration, and the "
                                  "setting would outlive the plot"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.out, "") << uri;
        EXPECT_EQ(pointerControlOf(server.displayName()), before) << uri;
    }
    // Reading it, with or without the emulation's "server" key, is what a plot does.
    const ToolResult reading =
        ToolProcess::run({toolPath("dararuduv-plot"), "--csv", "system:?server=1.21"},
                         {"DISPLAY=" + server.displayName()});
    EXPECT_EQ(reading.status, 0) << reading.err;
    EXPECT_EQ(pointerControlOf(server.displayName()), before);
}

// The monitor sets the server only when asked to with --apply-system; the setting then stays.
TEST(xorgToolsTest, MonitorSetsTheServerOnlyWithApplySystem) {
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    const PointerControl before = pointerControlOf(server.displayName());
    const std::vector<std::string> run = {toolPath("dararuduv-monitor"), "--device", "dummy:",
                                          "--duration", "0", "--function",
                                          "system:?num=7&den=2&thr=3"};
    const ToolResult refused = ToolProcess::run(run, {"DISPLAY=" + server.displayName()});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("add --apply-system to allow it"), std::string::npos)
        << refused.err;
    EXPECT_EQ(pointerControlOf(server.displayName()), before);

    std::vector<std::string> applied = run;
    applied.push_back("--apply-system");
    const ToolResult result = ToolProcess::run(applied, {"DISPLAY=" + server.displayName()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(pointerControlOf(server.displayName()), (PointerControl{7, 2, 3}));
}

}  // namespace
}  // namespace test
}  // namespace travik
