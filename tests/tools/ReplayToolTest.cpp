// dararuduv-replay against the live replay: device: given the same recording, the tool's
// pixels (whole and fractional) are those the same functions make of the device's reports.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "LivePixels.h"
#include "ToolProcess.h"
#include "travik/travik.h"

namespace travik {
namespace test {
namespace {

const std::string kRecording = TRAVIK_TEST_FIXTURES "/recordings/mouse-10-frames.yml";
const char* const kDisplay = "dummy:?ppi=110&bw=1920&bh=1080&hz=60";
const char* const kFunctions[] = {"constant:?cdgain=2", "sigmoid:"};

TEST(ReplayToolTest, PixelsEqualThoseOfTheLiveReplayDevice) {
    std::vector<std::string> argv = {toolPath("dararuduv-replay"), kRecording, "--csv",
                                     "--display", kDisplay};
    for (const char* f : kFunctions) argv.insert(argv.end(), {"--function", f});
    const ToolResult result = ToolProcess::run(argv);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 11u) << result.out;
    EXPECT_EQ(lines[0], "timestamp_ns,dx,dy,buttons,px1,py1,fx1,fy1,px2,py2,fx2,fy2");
    EXPECT_NE(result.err.find("function 1 constant:?cdgain=2: path"), std::string::npos)
        << result.err;

    // Live, with the original times so that the time stamps compare too.
    std::unique_ptr<ZevozozuDevice> device(
        ZevozozuDevice::create("replay:" + kRecording + "?speed=0&times=original"));
    std::unique_ptr<DisplayDevice> display(DisplayDevice::create(kDisplay));
    LivePixels live(std::vector<std::string>(std::begin(kFunctions), std::end(kFunctions)),
                    device.get(), display.get());
    device->setZevozozuCallback(&LivePixels::callback, &live);
    while (device->isActive()) ZevozozuDevice::idle(1);
    device->setZevozozuCallback(nullptr, nullptr);

    EXPECT_TRUE(live.matches(std::vector<std::string>(lines.begin() + 1, lines.end())));
}

}  // namespace
}  // namespace test
}  // namespace travik
