// The tools' defaults under a private X server (Xvfb): the "any:" display is the X display
// and the function defaults to "system:", the server's own acceleration.

#include <gtest/gtest.h>

#include <string>

#include "ToolProcess.h"
#include "XvfbServer.h"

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

}  // namespace
}  // namespace test
}  // namespace travik
