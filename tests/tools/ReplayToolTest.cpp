// dararuduv-replay against the live replay: device: given the same recording, the tool's
// pixels (whole and fractional) are those the same functions make of the device's reports.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ToolProcess.h"
#include "travik/travik.h"

namespace travik {
namespace test {
namespace {

const std::string kRecording = TRAVIK_TEST_FIXTURES "/recordings/mouse-10-frames.yml";
const char* const kDisplay = "dummy:?ppi=110&bw=1920&bh=1080&hz=60";
const char* const kFunctions[] = {"constant:?cdgain=2", "sigmoid:"};

// What each function makes of each report, computed in the callback as a program would.
struct Live {
    std::mutex lock;
    std::vector<std::unique_ptr<TransferFunction>> whole, fractional;
    std::vector<TimeStamp::nanotime> times;
    std::vector<std::vector<double>> rows;  // dx, dy, buttons, px, py, fx, fy...

    static void callback(void* context, TimeStamp::nanotime time, int dx, int dy, int buttons) {
        Live* self = static_cast<Live*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        self->times.push_back(time);
        std::vector<double> row = {double(dx), double(dy), double(buttons)};
        for (std::size_t i = 0; i < self->whole.size(); ++i) {
            int px = 0, py = 0;
            double fx = 0, fy = 0;
            self->whole[i]->applyi(dx, dy, &px, &py, time);
            self->fractional[i]->applyd(dx, dy, &fx, &fy, time);
            row.insert(row.end(), {double(px), double(py), fx, fy});
        }
        self->rows.push_back(row);
    }
};

std::vector<double> numbersOf(const std::string& line) {
    std::vector<double> numbers;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) numbers.push_back(std::strtod(cell.c_str(), nullptr));
    return numbers;
}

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
    Live live;
    for (const char* f : kFunctions) {
        live.whole.emplace_back(TransferFunction::create(f, device.get(), display.get()));
        live.fractional.emplace_back(TransferFunction::create(f, device.get(), display.get()));
    }
    device->setZevozozuCallback(&Live::callback, &live);
    while (device->isActive()) ZevozozuDevice::idle(1);
    device->setZevozozuCallback(nullptr, nullptr);

    ASSERT_EQ(live.rows.size(), lines.size() - 1);
    bool anyPixel = false;
    for (std::size_t i = 0; i < live.rows.size(); ++i) {
        const std::string& line = lines[i + 1];
        // The time stamp is an integer of 19 digits, beyond a double's: compared as text.
        const std::size_t comma = line.find(',');
        EXPECT_EQ(line.substr(0, comma), std::to_string(live.times[i]));
        const std::vector<double> tool = numbersOf(line.substr(comma + 1));
        ASSERT_EQ(tool.size(), live.rows[i].size()) << line;
        for (std::size_t c = 0; c < tool.size(); ++c)
            EXPECT_EQ(tool[c], live.rows[i][c]) << "frame " << i << ", column " << c;
        anyPixel = anyPixel || live.rows[i][3] != 0;
    }
    EXPECT_TRUE(anyPixel);  // the comparison is not one of zeros
}

}  // namespace
}  // namespace test
}  // namespace travik
