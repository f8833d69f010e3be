// dararuduv-record on a machine emulated by umockdev: it runs as a child process under this
// test's testbed, records an emulated mouse while the test writes frames with chosen kernel
// times into its node, and its file is checked against the fields that readers of `libinput
// record` files use (check_recording.py, with PyYAML), read by Debian's `libinput analyze
// recording`, and run by dararuduv-replay into the pixels that the same functions make live
// of the same frames.
//
// An emulated node is a terminal, which hands each byte to one reader only, whereas the kernel
// gives every event to every descriptor of an event node. So once the recorder holds its own
// descriptor the test takes the node from the library's reader in the recorder's process (a
// "remove" uevent) and waits until the recorder's descriptor is the only one left.

#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LivePixels.h"
#include "ToolProcess.h"
#include "linuxAttachedDevices.h"
#include "linuxEvdevFrames.h"
#include "linuxFixtureCatalogue.h"
#include "linuxTestbed.h"
#include "travik/foundation/TimeStamp.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

namespace travik {
namespace test {
namespace {

using emulation::linuxEvdevFrames;
using emulation::linuxFixture;
using emulation::linuxFixtureCatalogue;
using emulation::linuxFixtureQuery;
using emulation::linuxTestbed;

const std::chrono::milliseconds kWait{20000};

const linuxFixture& eventMouse() {
    return linuxFixtureCatalogue::devices().first(
        linuxFixtureQuery().require("bus", "usb").require("format", "evdev"));
}

const linuxFixture& mergedMice() {
    return linuxFixtureCatalogue::devices().first(linuxFixtureQuery().require("kind", "merged"));
}

std::string recordingPath(const std::string& name) {
    const char* directory = std::getenv("TMPDIR");
    return std::string(directory ? directory : ".") + "/" + name + "-" +
           std::to_string(getpid()) + ".yml";
}

// How many descriptors of process pid are open on the terminal ("/dev/pts/3").
int descriptorsOn(pid_t pid, const std::string& terminal) {
    const std::string directory = "/proc/" + std::to_string(pid) + "/fd";
    int count = 0;
    if (DIR* listing = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            char target[256];
            const std::string link = directory + "/" + entry->d_name;
            const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
            if (length > 0 && std::string(target, length) == terminal) ++count;
        }
        closedir(listing);
    }
    return count;
}

// The bytes process pid has taken with read() so far ("rchar" of /proc/<pid>/io; -1 when it
// cannot be read).
long long bytesReadBy(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// Leaves the recorder the only reader of the fixture's node (see the top of the file).
::testing::AssertionResult takeNodeFromLibrary(const ToolProcess& recorder,
                                               const linuxFixture& fixture) {
    linuxTestbed::shared().unplug(fixture);
    const std::string terminal = linuxTestbed::shared().terminalOf(fixture.node());
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (descriptorsOn(recorder.processID(), terminal) != 1) {
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure()
                   << "the recorder holds " << descriptorsOn(recorder.processID(), terminal)
                   << " descriptors of " << fixture.node() << ", not 1";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ::testing::AssertionSuccess();
}

// The checked recording's events ("frame seconds microseconds type code value" lines), or a
// skip when PyYAML is missing.
struct Checked {
    bool skipped;
    ToolResult result;
};
Checked checkRecording(const std::string& path) {
    if (std::string(TRAVIK_PYTHON3).empty())
        return Checked{true, ToolResult{2, "", "no python3 in the system's programs"}};
    const ToolResult result =
        ToolProcess::run({TRAVIK_PYTHON3, TRAVIK_CHECK_RECORDING, path}, {"LD_PRELOAD="});
    return Checked{result.status == 2, result};
}

// A frame written with its kernel time, and the events the recording must hold for it.
struct TimedFrame {
    long seconds;
    long microseconds;
    std::vector<emulation::EvdevEvent> events;
};

std::string eventLines(const std::vector<TimedFrame>& frames, std::size_t count) {
    std::ostringstream lines;
    const long long first = frames[0].seconds * 1000000LL + frames[0].microseconds;
    for (std::size_t i = 0; i < count; ++i) {
        const long long since = frames[i].seconds * 1000000LL + frames[i].microseconds - first;
        for (const emulation::EvdevEvent& event : frames[i].events)
            lines << i << " " << since / 1000000 << " " << since % 1000000 << " " << event.type
                  << " " << event.code << " " << event.value << "\n";
    }
    return lines.str();
}

class linuxRecordTest : public ::testing::Test {
protected:
    void SetUp() override { linuxTestbed::shared(); }

    // Starts the recorder on the fixture's device, writing to a file named after name and
    // stopping after count frames, and waits until it reads the node by itself.
    void startRecorder(const linuxFixture& fixture, const std::string& name, int count) {
        linuxTestbed::shared().load(fixture);
        path = recordingPath(name);
        recorder.reset(new ToolProcess({toolPath("dararuduv-record"), "--device", fixture.uri(),
                                        "-o", path, "--count", std::to_string(count)}));
        ASSERT_TRUE(recorder->waitForError("recording ", kWait)) << recorder->error();
        if (fixture.node().find("/event") != std::string::npos) {
            ASSERT_TRUE(takeNodeFromLibrary(*recorder, fixture));
        }
    }

    std::string path;
    std::unique_ptr<ToolProcess> recorder;
};

TEST_F(linuxRecordTest, RecordsEveryEventOfAnEventNodeWithItsKernelTimeUntilTheCount) {
    const linuxFixture& mouse = eventMouse();
    ASSERT_NO_FATAL_FAILURE(startRecorder(mouse, "event-node", 3));

    // Times within one second and across one, with microseconds that have leading zeros; the
    // fourth frame is beyond the count.
    const std::vector<TimedFrame> frames = {
        {1700000000, 250000, linuxEvdevFrames::report(3, -1, 0, 1)},
        {1700000000, 258000, linuxEvdevFrames::report(0, 2, 1, 1)},
        {1700000001, 250123, linuxEvdevFrames::report(-4, 0, 1, 0)},
        {1700000001, 258123, linuxEvdevFrames::report(9, 9, 0, 0)},
    };
    std::vector<unsigned char> bytes;
    for (const TimedFrame& frame : frames) {
        const std::vector<unsigned char> one =
            linuxEvdevFrames::bytes(frame.events,
                                    frame.seconds * 1000000LL + frame.microseconds);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    linuxTestbed::shared().write(mouse.node(), bytes);
    ASSERT_EQ(recorder->finish(kWait), 0) << recorder->error();
    EXPECT_NE(recorder->error().find("3 frames"), std::string::npos) << recorder->error();

    const std::string text = fileText(path);
    // The header comment: what the format has no field for, and the first event's wall clock.
    for (const std::string& line :
         {"# dararuduv-uri: " + mouse.uri(), "# dararuduv-rate-hz: " + mouse.fact("rateHz"),
          std::string("# dararuduv-rate-known: yes"), std::string("# dararuduv-cpi: 400"),
          std::string("# dararuduv-times: kernel"),
          std::string("# dararuduv-first-event: 1700000000.250000 (2023-11-14 22:13:20.250000 UTC)")})
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << text;
    // The description as the node's queries and udev give it.
    char id[64];
    std::snprintf(id, sizeof(id), "    id: [3, %ld, %ld, 273]\n", mouse.number("vendorID"),
                  mouse.number("productID"));
    for (const std::string& line :
         {"- node: \"" + mouse.node() + "\"\n", "    name: \"" + mouse.fact("vendor") + " " +
                                                   mouse.fact("product") + "\"\n",
          std::string(id), std::string("      1: [272, 273, 274, 275, 276] # EV_KEY\n"),
          std::string("      2: [0, 1, 11, 12] # EV_REL\n"),
          std::string("    - \"ID_INPUT_MOUSE=1\"\n"), std::string("    properties: []\n")})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_EQ(text.find("DEVNAME"), std::string::npos) << "the node's own properties:\n" << text;

    // Played back by the replay: device, the recording gives the same counts, buttons and
    // kernel times as the frames written.
    struct Played {
        std::mutex lock;
        std::vector<std::vector<long long>> reports;  // time, dx, dy, buttons
        static void callback(void* context, TimeStamp::nanotime time, int dx, int dy, int buttons) {
            Played* self = static_cast<Played*>(context);
            std::lock_guard<std::mutex> guard(self->lock);
            self->reports.push_back({time, dx, dy, buttons});
        }
    } played;
    {
        std::unique_ptr<ZevozozuDevice> replay(
            ZevozozuDevice::create("replay:" + path + "?speed=0&times=original"));
        replay->setZevozozuCallback(&Played::callback, &played);
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (replay->isActive() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<std::vector<long long>> expected;
    int buttons = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const TimedFrame& frame = frames[i];
        int dx = 0, dy = 0;
        for (const auto& event : frame.events) {
            if (event.type == EV_REL && event.code == REL_X) dx += event.value;
            if (event.type == EV_REL && event.code == REL_Y) dy += event.value;
            if (event.type == EV_KEY && event.code == BTN_LEFT) buttons = event.value ? 1 : 0;
        }
        expected.push_back({frame.seconds * TimeStamp::one_second +
                                frame.microseconds * TimeStamp::one_microsecond,
                            dx, dy, buttons});
    }
    {
        std::lock_guard<std::mutex> guard(played.lock);
        EXPECT_EQ(played.reports, expected) << text;
    }

    const Checked checked = checkRecording(path);
    if (checked.skipped) GTEST_SKIP() << checked.result.err;
    ASSERT_EQ(checked.result.status, 0) << checked.result.err << text;
    EXPECT_EQ(checked.result.out, eventLines(frames, 3)) << text;
}

TEST_F(linuxRecordTest, RecordsAMouseNodesDecodedReportsWithTheirReadTimes) {
    const linuxFixture& mice = mergedMice();
    ASSERT_NO_FATAL_FAILURE(startRecorder(mice, "mouse-node", 2));
    // PS/2 packets: the left button with 5 counts to the right, then its release, once the
    // recorder's progress line (once a second) counts the first: else one read may find both,
    // with one read time.
    linuxTestbed::shared().write(mice.node(), {0x09, 5, 0});
    ASSERT_TRUE(recorder->waitForError(": 1 frames,", kWait)) << recorder->error();
    linuxTestbed::shared().write(mice.node(), {0x08, 0, 0});
    ASSERT_EQ(recorder->finish(kWait), 0) << recorder->error();

    const std::string text = fileText(path);
    EXPECT_NE(text.find("\n# dararuduv-times: read\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# A mouse node has no evdev events"), std::string::npos) << text;
    const Checked checked = checkRecording(path);
    if (checked.skipped) GTEST_SKIP() << checked.result.err;
    ASSERT_EQ(checked.result.status, 0) << checked.result.err << text;
    const std::vector<std::string> lines = linesOf(checked.result.out);
    ASSERT_EQ(lines.size(), 5u) << checked.result.out;
    // The times are the reads', later for the second frame; the records are the reports'.
    std::vector<std::vector<long>> numbers;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::vector<long> values;
        long value;
        while (in >> value) values.push_back(value);
        numbers.push_back(values);
    }
    const std::vector<std::vector<long>> records = {
        {0, 1, 272, 1}, {0, 2, 0, 5}, {0, 0, 0, 0}, {1, 1, 272, 0}, {1, 0, 0, 0}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(numbers[i].size(), 6u) << lines[i];
        EXPECT_EQ(numbers[i][0], records[i][0]) << lines[i];
        EXPECT_EQ((std::vector<long>{numbers[i][3], numbers[i][4], numbers[i][5]}),
                  (std::vector<long>{records[i][1], records[i][2], records[i][3]}))
            << lines[i];
    }
    EXPECT_EQ(numbers[0][1] * 1000000 + numbers[0][2], 0) << lines[0];
    EXPECT_GT(numbers[3][1] * 1000000 + numbers[3][2], 0) << lines[3];
}

TEST_F(linuxRecordTest, LibinputAnalyzeReadsTheRecordingWithoutComplaint) {
    if (std::string(TRAVIK_LIBINPUT).empty())
        GTEST_SKIP() << "libinput (libinput-tools) is not installed: scripts/install-deps "
                        "installs it";
    const linuxFixture& mouse = eventMouse();
    ASSERT_NO_FATAL_FAILURE(startRecorder(mouse, "analyzed", 2));
    std::vector<unsigned char> bytes = linuxEvdevFrames::bytes(
        linuxEvdevFrames::report(2, 1, 0, 0), 1700000100LL * 1000000 + 5000);
    const std::vector<unsigned char> second = linuxEvdevFrames::bytes(
        linuxEvdevFrames::report(-1, 3, 0, 2), 1700000100LL * 1000000 + 13000);
    bytes.insert(bytes.end(), second.begin(), second.end());
    linuxTestbed::shared().write(mouse.node(), bytes);
    ASSERT_EQ(recorder->finish(kWait), 0) << recorder->error();

    // libinput's scripts run with the first python3 of PATH: the system's.
    const char* path0 = std::getenv("PATH");
    const ToolResult analyzed = ToolProcess::run(
        {TRAVIK_LIBINPUT, "analyze", "recording", path},
        {"LD_PRELOAD=", std::string("PATH=") + TRAVIK_PYTHON3_DIR + ":" + (path0 ? path0 : "")});
    if (analyzed.status != 0 && analyzed.err.find("No module named") != std::string::npos)
        GTEST_SKIP() << "libinput analyze lacks a Python module (python3-libevdev, "
                        "python3-yaml): "
                     << analyzed.err;
    EXPECT_EQ(analyzed.status, 0) << analyzed.err << fileText(path);
    EXPECT_EQ(analyzed.err, "") << fileText(path);
    // Its table (whose layout is libinput's own) has the second frame, 8 ms after the first,
    // with its button.
    EXPECT_NE(analyzed.out.find("0.008"), std::string::npos) << analyzed.out;
    EXPECT_NE(analyzed.out.find("BTN_RIGHT"), std::string::npos) << analyzed.out;
}

// A stroke as a hand makes it, with the kernel's time of each frame: a slow start at 8 ms,
// fast 1 ms frames of many counts, a pause, a reversal that slows down, a drag between a press
// and a release, a long rest and a flick. Times, intervals and history all matter to the
// velocity-based functions. Its median interval (2 ms) is not the mouse's rate, which the
// replay must take from the recording's header to give what a function that reads the
// device's frequency (sigmoid:) gave live.
std::vector<linuxEvdevFrames::TimedFrame> handStroke() {
    std::vector<linuxEvdevFrames::TimedFrame> frames;
    std::int64_t timeUs = 1700000200LL * 1000000 + 123457;
    int buttons = 0;
    const auto add = [&](std::int64_t afterUs, int dx, int dy, int buttonsAfter) {
        timeUs += afterUs;
        frames.push_back({timeUs, linuxEvdevFrames::report(dx, dy, buttons, buttonsAfter)});
        buttons = buttonsAfter;
    };
    for (int i = 0; i < 60; ++i) add(8000, 1 + i % 3, i % 2, 0);
    for (int i = 0; i < 80; ++i) add(1000, 6 + i % 20, -(i % 7), 0);
    add(150000, -3, 0, 0);
    for (int i = 0; i < 60; ++i) add(i % 4 ? 2000 : 8000, -(25 - i / 3), 2 + i % 3, 0);
    add(4000, 0, 0, 1);
    for (int i = 0; i < 50; ++i) add(8000, i % 5 - 2, 4, 1);
    add(120000, 0, 0, 0);
    add(400000, 40, 30, 0);
    for (int i = 0; i < 40; ++i) add(1000 + 250 * (i % 3), 30 - i, 20 - i, 0);
    return frames;
}

// Writes the frames into the node in reads of one to five frames, after each waiting until
// done(bytes written so far) holds: a terminal's buffer holds about 4 KiB, and a reader that
// lags behind more than that may find a record split between two reads.
::testing::AssertionResult writePaced(const std::string& node,
                                      const std::vector<linuxEvdevFrames::TimedFrame>& frames,
                                      const std::function<bool(std::size_t, std::size_t)>& done) {
    std::size_t written = 0, bytes = 0;
    for (std::size_t batch = 1; written < frames.size(); batch = batch % 5 + 1) {
        const std::size_t end = std::min(frames.size(), written + batch);
        const std::vector<unsigned char> records = linuxEvdevFrames::bytes(
            std::vector<linuxEvdevFrames::TimedFrame>(frames.begin() + written,
                                                      frames.begin() + end));
        linuxTestbed::shared().write(node, records);
        written = end;
        bytes += records.size();
        if (!done(written, bytes))
            return ::testing::AssertionFailure()
                   << "the reader of " << node << " never took frame " << written << " of "
                   << frames.size();
    }
    return ::testing::AssertionSuccess();
}

TEST_F(linuxRecordTest, ReplayedPixelsAreThoseOfTheLiveDevice) {
    // dararuduv-replay runs a recording through the functions that a program feeds from the
    // recorded device itself: the pixels must be the same. A terminal gives each byte to one
    // reader, so the recorder and the live device read the same frames, with the same kernel
    // times, one after the other.
    const linuxFixture& mouse = eventMouse();
    const std::vector<linuxEvdevFrames::TimedFrame> frames = handStroke();
    const std::vector<std::string> functions = {"constant:?cdgain=2", "sigmoid:",
                                                "xorg:classic", "xorg:polynomial"};
    const std::string display = "dummy:?ppi=110&bw=1920&bh=1080&hz=60";  // the tools' default

    ASSERT_NO_FATAL_FAILURE(
        startRecorder(mouse, "live", static_cast<int>(frames.size())));
    const long long readBefore = bytesReadBy(recorder->processID());
    ASSERT_GE(readBefore, 0) << "no /proc/" << recorder->processID() << "/io";
    ASSERT_TRUE(writePaced(mouse.node(), frames, [&](std::size_t, std::size_t bytes) {
        return emulation::linuxAttachedDevices::waitUntil([&] {
            return bytesReadBy(recorder->processID()) - readBefore >=
                   static_cast<long long>(bytes);
        }, kWait);
    }));
    ASSERT_EQ(recorder->finish(kWait), 0) << recorder->error();

    // The same frames again, to a system device of this process, which the recorder has left.
    linuxTestbed::shared().plug(mouse);
    ASSERT_TRUE(emulation::linuxAttachedDevices::waitFor(mouse.uri())) << mouse.uri();
    std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create(mouse.uri()));
    ASSERT_TRUE(emulation::linuxAttachedDevices::waitUntil([&] { return device->isActive(); }))
        << mouse.uri();
    std::unique_ptr<DisplayDevice> screen(DisplayDevice::create(display));
    LivePixels live(functions, device.get(), screen.get());
    device->setZevozozuCallback(&LivePixels::callback, &live);
    ASSERT_TRUE(writePaced(mouse.node(), frames, [&](std::size_t count, std::size_t) {
        return live.waitForCount(count, kWait);
    }));
    device->setZevozozuCallback(nullptr, nullptr);
    ASSERT_EQ(live.count(), frames.size());

    std::ostringstream cpi;
    cpi << device->getResolution();
    std::vector<std::string> argv = {toolPath("dararuduv-replay"), path, "--csv",
                                     "--device-cpi", cpi.str(), "--display", display};
    for (const std::string& function : functions) argv.insert(argv.end(), {"--function", function});
    const ToolResult replayed = ToolProcess::run(argv);
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    const std::vector<std::string> lines = linesOf(replayed.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(live.matches(std::vector<std::string>(lines.begin() + 1, lines.end())))
        << "device-cpi " << cpi.str();
}

}  // namespace
}  // namespace test
}  // namespace travik
