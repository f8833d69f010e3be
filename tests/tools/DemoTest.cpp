// dararuduv-demo from the build tree with its simulated mouse: it runs itself under
// umockdev-wrapper, finds the emulated mouse and its path in <build>/share/dararuduv, and
// shows every report of the path through the functions side by side.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ToolProcess.h"

namespace travik {
namespace test {
namespace {

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The sums of the path in data/simulated-mouse.path: 240 - 600 + 200 + 1500 and
// 40 - 150 + 200 - 100 counts.
const char* const kPathSums = "(dx 1340, dy -10)";

TEST(DemoTest, TheSimulatedMouseMovesThroughTheDefaultFunctions) {
    if (!onPath("umockdev-wrapper")) GTEST_SKIP() << "umockdev-wrapper is not installed";
    // No X server: the demo says so and uses a dummy display and functions that need none.
    const ToolResult result = ToolProcess::run({toolPath("dararuduv-demo"), "--simulate"},
                                               {"DISPLAY="});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("note: no display for 'any:'"), std::string::npos) << result.err;
    const std::string& out = result.out;
    EXPECT_NE(out.find("Simulated mouse: input:/dev/input/event20 (dararuduv / Simulated Mouse, "
                       "400 cpi, 125 Hz)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n[1] constant:?cdgain=2\n[2] sigmoid:\n[3] windows:?slider=0&epp=1\n"),
              std::string::npos)
        << out;
    // Three function columns on every report line, the drag and the right click among them.
    std::size_t reports = 0;
    for (const std::string& line : linesOf(out)) {
        if (line.size() > 2 && line[2] == ':' && count(line, " |") == 4) {
            ++reports;
        }
    }
    EXPECT_GT(reports, 200u) << out;
    EXPECT_GT(count(out, " L-- |"), 10u) << out;
    EXPECT_EQ(count(out, " -R- |"), 1u) << out;
    EXPECT_NE(out.find("summary: " + std::to_string(reports) + " reports"), std::string::npos)
        << out;
    // Every report of the path arrived.
    EXPECT_NE(out.find("counts travelled: "), std::string::npos);
    EXPECT_NE(out.find(kPathSums), std::string::npos) << out;
}

TEST(DemoTest, TheSimulatedMouseGoesThroughTheGivenFunctions) {
    if (!onPath("umockdev-wrapper")) GTEST_SKIP() << "umockdev-wrapper is not installed";
    const ToolResult result = ToolProcess::run(
        {toolPath("dararuduv-demo"), "--simulate", "--display", "dummy:?ppi=100",
         "naive:?cdgain=1", "naive:?cdgain=3"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string& out = result.out;
    EXPECT_NE(out.find("\n[1] naive:?cdgain=1\n[2] naive:?cdgain=3\n"), std::string::npos) << out;
    // The counts and both functions' pixels add up to the whole path.
    EXPECT_EQ(count(out, kPathSums), 2u) << out;
    EXPECT_NE(out.find("[2] pixels travelled: "), std::string::npos);
    EXPECT_NE(out.find("(dx 4020, dy -30)"), std::string::npos) << out;
}

TEST(DemoTest, AMistakeInThePathIsNamedWithItsLine) {
    if (!onPath("umockdev-wrapper")) GTEST_SKIP() << "umockdev-wrapper is not installed";
    const std::string data = std::string(TRAVIK_TEST_FIXTURES) + "/tools/bad-path";
    const ToolResult result =
        ToolProcess::run({toolPath("dararuduv-demo"), "--simulate", "--data", data});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "dararuduv-demo: " + data +
                              "/simulated-mouse.path:4: unknown command 'jump'\n");
}

}  // namespace
}  // namespace test
}  // namespace travik
