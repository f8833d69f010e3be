// dararuduv-list and dararuduv-monitor on a machine emulated by umockdev: the tools run as
// child processes under this test's testbed (they inherit its preload library and its
// directory), so they find the fixture devices of tests/fixtures/devices, and the reports that
// the test writes into an emulated node reach the monitor's reader.

#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include <linux/input.h>

#include "ToolProcess.h"
#include "linuxTestbed.h"

namespace travik {
namespace test {
namespace {

const std::chrono::milliseconds kWait{20000};

// Each fixture as the list shows it.
struct Listed {
    const char* fixture;
    const char* json;   // its object of --json
    const char* human;  // the start of its line
};

const Listed kListed[] = {
    {"usb-mouse",
     "{\"uri\": \"input:/dev/input/event5\", \"vendorID\": \"0x1234\", \"productID\": \"0x00ab\", "
     "\"vendor\": \"Maker\", \"product\": \"Mouse\", \"updateFrequency\": 100, "
     "\"updateFrequencyKnown\": true}",
     "   input:/dev/input/event5       0x1234  0x00ab   100 Hz          Maker / Mouse"},
    // High speed: bInterval 1 is one micro-frame of 125 us.
    {"usb-mouse-high-speed",
     "{\"uri\": \"input:/dev/input/event7\", \"vendorID\": \"0x1234\", \"productID\": \"0x00cd\", "
     "\"vendor\": \"Maker\", \"product\": \"Fast Mouse\", \"updateFrequency\": 8000, "
     "\"updateFrequencyKnown\": true}",
     "   input:/dev/input/event7       0x1234  0x00cd   8000 Hz         Maker / Fast Mouse"},
    // No USB endpoint: the rate is the library's assumption.
    {"ps2-mouse",
     "{\"uri\": \"input:/dev/input/event9\", \"vendorID\": \"0x0002\", \"productID\": \"0x0001\", "
     "\"vendor\": \"???\", \"product\": \"Emulated PS/2 Mouse\", \"updateFrequency\": 125, "
     "\"updateFrequencyKnown\": false}",
     "   input:/dev/input/event9       0x0002  0x0001   125 Hz assumed  ??? / Emulated PS/2 Mouse"},
    {"mice",
     "{\"uri\": \"input:/dev/input/mice\", \"vendorID\": \"0x0000\", \"productID\": \"0x0000\", "
     "\"vendor\": \"Virtual\", \"product\": \"Mice\", \"updateFrequency\": 125, "
     "\"updateFrequencyKnown\": false}",
     "   input:/dev/input/mice         0x0000  0x0000   125 Hz assumed  Virtual / Mice"},
    {"ps2-touchpad",
     "{\"uri\": \"input:/dev/input/mouse8\", \"vendorID\": \"0x0002\", \"productID\": \"0x0007\", "
     "\"vendor\": \"???\", \"product\": \"Emulated PS/2 TouchPad\", \"updateFrequency\": 125, "
     "\"updateFrequencyKnown\": false}",
     "   input:/dev/input/mouse8       0x0002  0x0007   125 Hz assumed  ??? / Emulated PS/2 TouchPad"},
};

class linuxToolsTest : public ::testing::Test {
protected:
    // The testbed exists before any tool starts: the tools find it through the environment.
    void SetUp() override { Testbed::get(); }
};

TEST_F(linuxToolsTest, ListShowsEveryFixtureForPeopleAndAsJson) {
    for (const Listed& listed : kListed) Testbed::get().load(listed.fixture);

    // In the order of the URI texts, as the table above is.
    std::string expectedJson = "[";
    for (std::size_t i = 0; i < sizeof(kListed) / sizeof(kListed[0]); ++i) {
        expectedJson += (i ? ",\n " : "\n ") + std::string(kListed[i].json);
    }
    expectedJson += "\n]\n";
    // A generous discovery time: the machine may be loaded.
    const ToolResult json = ToolProcess::run({toolPath("dararuduv-list"), "--json", "--wait", "1500"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, expectedJson);

    const ToolResult human = ToolProcess::run({toolPath("dararuduv-list"), "--wait", "1500"});
    EXPECT_EQ(human.status, 0) << human.err;
    const std::vector<std::string> lines = linesOf(human.out);
    ASSERT_EQ(lines.size(), 1 + sizeof(kListed) / sizeof(kListed[0])) << human.out;
    EXPECT_EQ(lines[0].find("   URI"), 0u);
    for (std::size_t i = 0; i < sizeof(kListed) / sizeof(kListed[0]); ++i) {
        EXPECT_EQ(lines[i + 1], kListed[i].human);
    }
}

// How the follower writes the arrival and the removal of the fixture below.
struct FollowMode {
    std::vector<std::string> options;
    const char* starts;  // how the output begins
    const char* added;
    const char* removed;
};

const char* const kArriving = "usb-mouse-other-vendor";

// umockdev cannot take a device out of its sysfs again ("remove" uevents only tell the
// listeners), so the machine is empty before the fixture arrives only once per process. ctest
// runs every test in a process of its own; a run of all tests in one process skips the
// second follower.
bool arrivingFixtureUsed = false;

void follow(const FollowMode& mode) {
    if (arrivingFixtureUsed) GTEST_SKIP() << kArriving << " was used by an earlier test";
    arrivingFixtureUsed = true;
    std::vector<std::string> argv = {toolPath("dararuduv-list"), "--follow"};
    argv.insert(argv.end(), mode.options.begin(), mode.options.end());
    ToolProcess list(argv);
    ASSERT_TRUE(list.waitForError("following arrivals and removals", kWait)) << list.error();
    // The two streams are read apart: the header on the output may come in
    // after the note on the error stream.
    EXPECT_TRUE(list.waitForOutput(mode.starts, kWait)) << list.output();
    EXPECT_EQ(list.output().find(mode.starts), 0u) << list.output();

    Testbed::get().plug(kArriving);
    EXPECT_TRUE(list.waitForOutput(mode.added, kWait)) << list.output();
    Testbed::get().unplug(kArriving);
    EXPECT_TRUE(list.waitForOutput(mode.removed, kWait)) << list.output();

    list.signal(SIGINT);
    EXPECT_EQ(list.finish(kWait), 0) << list.error();
    // The library's own line about the reader that ended is kept off the output.
    EXPECT_EQ(list.output().find("Called clean-up handler"), std::string::npos);
    EXPECT_NE(list.error().find("Called clean-up handler"), std::string::npos);
}

TEST_F(linuxToolsTest, ListFollowsArrivalsAndRemovals) {
    follow({{},
            "   URI",
            "+  input:/dev/input/event10      0x5678  0x00ab   125 Hz          Other / Mouse\n",
            "-  input:/dev/input/event10      0x5678  0x00ab   -               Other / Mouse\n"});
}

TEST_F(linuxToolsTest, ListFollowsAsJsonLines) {
    follow({{"--json"},
            "",
            "{\"event\": \"added\", \"uri\": \"input:/dev/input/event10\", \"vendorID\": \"0x5678\", "
            "\"productID\": \"0x00ab\", \"vendor\": \"Other\", \"product\": \"Mouse\", "
            "\"updateFrequency\": 125, \"updateFrequencyKnown\": true}\n",
            "{\"event\": \"removed\", \"uri\": \"input:/dev/input/event10\", \"vendorID\": \"0x5678\", "
            "\"productID\": \"0x00ab\", \"vendor\": \"Other\", \"product\": \"Mouse\"}\n"});
}

// Reports written into the emulated event node of the USB mouse.
struct Frame {
    int dx;
    int dy;
    int buttons;  // after the frame
};
const Frame kFrames[] = {
    {3, -1, 0}, {0, 0, 1}, {5, 2, 1}, {-4, 0, 1}, {0, 0, 0}, {0, 7, 0}, {1, 1, 2}, {0, 0, 0},
};
const std::size_t kFrameCount = sizeof(kFrames) / sizeof(kFrames[0]);

void writeFrames() {
    int buttons = 0;
    for (const Frame& frame : kFrames) {
        std::vector<Event> events;
        if ((buttons ^ frame.buttons) & 1) events.push_back({EV_KEY, BTN_LEFT, frame.buttons & 1});
        if ((buttons ^ frame.buttons) & 2) events.push_back({EV_KEY, BTN_RIGHT, (frame.buttons & 2) >> 1});
        if (frame.dx) events.push_back({EV_REL, REL_X, frame.dx});
        if (frame.dy) events.push_back({EV_REL, REL_Y, frame.dy});
        events.push_back({EV_SYN, SYN_REPORT, 0});
        std::vector<unsigned char> bytes;
        for (const Event& event : events) {
            const std::vector<unsigned char> one = evdevBytes({event});
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        Testbed::get().write("/dev/input/event5", bytes);
        buttons = frame.buttons;
    }
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> parts;
    std::stringstream stream(line);
    std::string part;
    while (std::getline(stream, part, ',')) parts.push_back(part);
    if (!line.empty() && line.back() == ',') parts.push_back("");
    return parts;
}

const std::vector<std::string> kMonitorArguments = {
    "--device", "input:/dev/input/event5", "--display", "dummy:?ppi=110",
    "--function", "naive:?cdgain=2"};

TEST_F(linuxToolsTest, MonitorWritesEachReportWithTheFunctionsPixelsAsCsv) {
    Testbed::get().load("usb-mouse");
    std::vector<std::string> argv = {toolPath("dararuduv-monitor"), "--csv"};
    argv.insert(argv.end(), kMonitorArguments.begin(), kMonitorArguments.end());
    ToolProcess monitor(argv);
    ASSERT_TRUE(monitor.waitForError("(Maker / Mouse) active, reporting at 100 Hz", kWait))
        << monitor.error();
    writeFrames();
    ASSERT_TRUE(monitor.waitForOutputLines(1 + kFrameCount, kWait)) << monitor.output();
    monitor.signal(SIGINT);
    ASSERT_EQ(monitor.finish(kWait), 0) << monitor.error();

    const std::vector<std::string> lines = linesOf(monitor.output());
    ASSERT_EQ(lines.size(), 1 + kFrameCount) << monitor.output();
    EXPECT_EQ(lines[0], "timestamp_ns,time,interval_ms,dx,dy,buttons,naive:?cdgain=2 px,"
                        "naive:?cdgain=2 py,rate_hz");
    long previous = 0;
    for (std::size_t i = 0; i < kFrameCount; ++i) {
        const std::vector<std::string> row = fields(lines[i + 1]);
        ASSERT_EQ(row.size(), 9u) << lines[i + 1];
        const long timestamp = std::stol(row[0]);
        EXPECT_GE(timestamp, previous) << lines[i + 1];
        previous = timestamp;
        EXPECT_EQ(row[2].empty(), i == 0) << "the first report has no interval: " << lines[i + 1];
        EXPECT_EQ(std::stoi(row[3]), kFrames[i].dx) << lines[i + 1];
        EXPECT_EQ(std::stoi(row[4]), kFrames[i].dy) << lines[i + 1];
        EXPECT_EQ(std::stoi(row[5]), kFrames[i].buttons) << lines[i + 1];
        EXPECT_EQ(std::stoi(row[6]), 2 * kFrames[i].dx) << lines[i + 1];
        EXPECT_EQ(std::stoi(row[7]), 2 * kFrames[i].dy) << lines[i + 1];
    }
    // The summary goes to stderr in CSV mode: 3 + 5 - 4 + 1 = 5 and -1 + 2 + 7 + 1 = 9.
    EXPECT_NE(monitor.error().find("summary: 8 reports"), std::string::npos) << monitor.error();
    EXPECT_NE(monitor.error().find("(dx 5, dy 9)"), std::string::npos) << monitor.error();
    EXPECT_NE(monitor.error().find("[1] pixels travelled: "), std::string::npos);
    EXPECT_NE(monitor.error().find("(dx 10, dy 18)"), std::string::npos) << monitor.error();
}

TEST_F(linuxToolsTest, MonitorPrintsLinesForPeopleAndASummaryOnCtrlC) {
    Testbed::get().load("usb-mouse");
    std::vector<std::string> argv = {toolPath("dararuduv-monitor")};
    argv.insert(argv.end(), kMonitorArguments.begin(), kMonitorArguments.end());
    ToolProcess monitor(argv);
    ASSERT_TRUE(monitor.waitForError("active", kWait)) << monitor.error();
    writeFrames();
    // The legend, two title lines, the reports.
    ASSERT_TRUE(monitor.waitForOutputLines(3 + kFrameCount, kWait)) << monitor.output();
    monitor.signal(SIGINT);
    ASSERT_EQ(monitor.finish(kWait), 0) << monitor.error();

    const std::vector<std::string> lines = linesOf(monitor.output());
    ASSERT_GE(lines.size(), 3 + kFrameCount + 4) << monitor.output();
    EXPECT_EQ(lines[0], "[1] naive:?cdgain=2");
    // dx, dy, buttons, then the function's pixels.
    const char* const kExpected[] = {
        "      3     -1     --- |       6      -2 |", "      0      0     L-- |       0       0 |",
        "      5      2     L-- |      10       4 |", "     -4      0     L-- |      -8       0 |",
        "      0      0     --- |       0       0 |", "      0      7     --- |       0      14 |",
        "      1      1     -R- |       2       2 |", "      0      0     --- |       0       0 |"};
    for (std::size_t i = 0; i < kFrameCount; ++i) {
        EXPECT_NE(lines[3 + i].find(kExpected[i]), std::string::npos)
            << lines[3 + i] << "\nexpected " << kExpected[i];
    }
    const std::string summary = monitor.output().substr(monitor.output().find("summary:"));
    EXPECT_EQ(summary.find("summary: 8 reports in "), 0u) << summary;
    EXPECT_NE(summary.find("report rate: mean "), std::string::npos) << summary;
    EXPECT_NE(summary.find("counts travelled: "), std::string::npos) << summary;
    EXPECT_NE(summary.find("(dx 5, dy 9), "), std::string::npos) << summary;
    EXPECT_NE(summary.find("mm at 400 cpi"), std::string::npos) << summary;
    EXPECT_NE(summary.find("[1] pixels travelled: "), std::string::npos) << summary;
}

TEST_F(linuxToolsTest, DemoShowsAnAttachedMouseInsteadOfTheEmulatedOne) {
    Testbed::get().load("usb-mouse");
    ToolProcess demo({toolPath("dararuduv-demo"), "--duration", "2", "--display", "dummy:?ppi=110",
                      "naive:?cdgain=1", "naive:?cdgain=2"});
    ASSERT_TRUE(demo.waitForError("move the mouse (2 s, Ctrl-C ends)", kWait)) << demo.error();
    writeFrames();
    ASSERT_EQ(demo.finish(kWait), 0) << demo.error();
    const std::string out = demo.output();
    EXPECT_EQ(out.find("Mouse: input:/dev/input/event5 (Maker / Mouse, 400 cpi, 100 Hz)\n"), 0u)
        << out;
    EXPECT_NE(out.find("\n[1] naive:?cdgain=1\n[2] naive:?cdgain=2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("      5      2     L-- |       5       2 |      10       4 |"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("summary: 8 reports"), std::string::npos) << out;
    EXPECT_NE(out.find("counts travelled: 21.0 (dx 5, dy 9)"), std::string::npos) << out;
    EXPECT_NE(out.find("[2] pixels travelled: 41.9 (dx 10, dy 18)"), std::string::npos) << out;
    EXPECT_EQ(demo.error().find("emulating"), std::string::npos) << demo.error();
}

}  // namespace
}  // namespace test
}  // namespace travik
