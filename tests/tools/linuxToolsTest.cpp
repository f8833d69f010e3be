// dararuduv-list and dararuduv-monitor on a machine emulated by umockdev: the tools run as
// child processes under this test's testbed (they inherit its preload library and its
// directory), so they find the fixture devices of tests/fixtures/devices, and the reports that
// the test writes into an emulated node reach the monitor's reader.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "ToolProcess.h"
#include "linuxEvdevFrames.h"
#include "linuxFixtureCatalogue.h"
#include "linuxOpenDenial.h"
#include "linuxTestbed.h"

namespace travik {
namespace test {
namespace {

using emulation::linuxEvdevFrames;
using emulation::linuxFixture;
using emulation::linuxFixtureCatalogue;
using emulation::linuxFixtureQuery;
using emulation::linuxOpenDenial;
using emulation::linuxTestbed;

const std::chrono::milliseconds kWait{20000};

const linuxFixtureCatalogue& fixtures() { return linuxFixtureCatalogue::devices(); }

std::string hexID(const linuxFixture& fixture, const char* key) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04lx", fixture.number(key));
    return text;
}

std::string known(const linuxFixture& fixture) {
    return fixture.has("rateKnown", "yes") ? "true" : "false";
}

// A fixture's object of --json (with its rate or without, as for a device that left).
std::string jsonOf(const linuxFixture& fixture, const char* event, bool withRate) {
    std::string text = "{";
    if (event) text += std::string("\"event\": \"") + event + "\", ";
    text += "\"uri\": \"" + fixture.uri() + "\", \"vendorID\": \"" + hexID(fixture, "vendorID") +
            "\", \"productID\": \"" + hexID(fixture, "productID") + "\", \"vendor\": \"" +
            fixture.fact("vendor") + "\", \"product\": \"" + fixture.fact("product") + "\"";
    if (withRate) {
        text += ", \"updateFrequency\": " + fixture.fact("rateHz") +
                ", \"updateFrequencyKnown\": " + known(fixture);
    }
    return text + "}";
}

// A fixture's line for people, after its mark ("   ", "+  ", "-  ").
std::string lineOf(const linuxFixture& fixture, const char* mark, bool withRate) {
    const std::string rate = withRate ? fixture.fact("rateHz") + " Hz" +
                                            (fixture.has("rateKnown", "yes") ? "" : " assumed")
                                      : "-";
    std::ostringstream out;
    out << mark << std::left << std::setw(30) << fixture.uri() << std::setw(8)
        << hexID(fixture, "vendorID") << std::setw(9) << hexID(fixture, "productID")
        << std::setw(16) << rate << fixture.fact("vendor") << " / " << fixture.fact("product");
    return out.str();
}

// Every fixture, in the order of the URI texts (the list's order).
std::vector<const linuxFixture*> byUri() {
    std::vector<const linuxFixture*> sorted = fixtures().select(linuxFixtureQuery());
    std::sort(sorted.begin(), sorted.end(),
              [](const linuxFixture* a, const linuxFixture* b) { return a->uri() < b->uri(); });
    return sorted;
}

// The mouse the monitor and the demo read: a USB mouse read through its event node.
const linuxFixture& mouse() {
    return fixtures().first(linuxFixtureQuery().require("bus", "usb").require("format", "evdev"));
}

class linuxToolsTest : public ::testing::Test {
protected:
    // The testbed exists before any tool starts: the tools find it through the environment.
    void SetUp() override { linuxTestbed::shared(); }
};

TEST_F(linuxToolsTest, ListShowsEveryFixtureForPeopleAndAsJson) {
    const std::vector<const linuxFixture*> every = byUri();
    for (const linuxFixture* fixture : every) linuxTestbed::shared().load(*fixture);

    std::string expectedJson = "[";
    for (std::size_t i = 0; i < every.size(); ++i) {
        expectedJson += (i ? ",\n " : "\n ") + jsonOf(*every[i], nullptr, true);
    }
    expectedJson += "\n]\n";
    // A generous discovery time: the machine may be loaded.
    const ToolResult json = ToolProcess::run({toolPath("dararuduv-list"), "--json", "--wait", "1500"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, expectedJson);

    const ToolResult human = ToolProcess::run({toolPath("dararuduv-list"), "--wait", "1500"});
    EXPECT_EQ(human.status, 0) << human.err;
    const std::vector<std::string> lines = linesOf(human.out);
    ASSERT_EQ(lines.size(), 1 + every.size()) << human.out;
    EXPECT_EQ(lines[0].find("   URI"), 0u);
    for (std::size_t i = 0; i < every.size(); ++i) {
        EXPECT_EQ(lines[i + 1], lineOf(*every[i], "   ", true));
    }
}

// How the follower writes the arrival and the removal of the fixture below.
struct FollowMode {
    std::vector<std::string> options;
    const char* starts;  // how the output begins
    bool json;
};

// A USB mouse arriving on an empty machine (not the one the monitor reads, so that a run of
// every test in one process does not find it there already).
const linuxFixture& arriving() {
    return fixtures().first(
        linuxFixtureQuery().require("bus", "usb").require("kind", "mouse").besides(mouse()));
}

// umockdev cannot take a device out of its sysfs again ("remove" uevents only tell the
// listeners), so the machine is empty before the fixture arrives only once per process. ctest
// runs every test in a process of its own; a run of all tests in one process skips the
// second follower.
bool arrivingFixtureUsed = false;

void follow(const FollowMode& mode) {
    if (arrivingFixtureUsed) GTEST_SKIP() << arriving().name() << " was used by an earlier test";
    arrivingFixtureUsed = true;
    const std::string added = mode.json ? jsonOf(arriving(), "added", true) + "\n"
                                        : lineOf(arriving(), "+  ", true) + "\n";
    const std::string removed = mode.json ? jsonOf(arriving(), "removed", false) + "\n"
                                          : lineOf(arriving(), "-  ", false) + "\n";
    std::vector<std::string> argv = {toolPath("dararuduv-list"), "--follow"};
    argv.insert(argv.end(), mode.options.begin(), mode.options.end());
    ToolProcess list(argv);
    ASSERT_TRUE(list.waitForError("following arrivals and removals", kWait)) << list.error();
    // The two streams are read apart: the header on the output may come in
    // after the note on the error stream.
    EXPECT_TRUE(list.waitForOutput(mode.starts, kWait)) << list.output();
    EXPECT_EQ(list.output().find(mode.starts), 0u) << list.output();

    linuxTestbed::shared().plug(arriving());
    EXPECT_TRUE(list.waitForOutput(added, kWait)) << list.output();
    linuxTestbed::shared().unplug(arriving());
    EXPECT_TRUE(list.waitForOutput(removed, kWait)) << list.output();

    list.signal(SIGINT);
    EXPECT_EQ(list.finish(kWait), 0) << list.error();
    // The library's own line about the reader that ended is kept off the output.
    EXPECT_EQ(list.output().find("Called clean-up handler"), std::string::npos);
    EXPECT_NE(list.error().find("Called clean-up handler"), std::string::npos);
}

TEST_F(linuxToolsTest, ListFollowsArrivalsAndRemovals) { follow({{}, "   URI", false}); }

TEST_F(linuxToolsTest, ListFollowsAsJsonLines) { follow({{"--json"}, "", true}); }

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
        linuxTestbed::shared().write(
            mouse().node(),
            linuxEvdevFrames::bytes(linuxEvdevFrames::report(frame.dx, frame.dy, buttons, frame.buttons)));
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

std::vector<std::string> monitorArguments() {
    return {"--device", mouse().uri(), "--display", "dummy:?ppi=110", "--function",
            "naive:?cdgain=2"};
}

// How the monitor and the demo name the mouse: "(Maker / Mouse)".
std::string names() { return "(" + mouse().fact("vendor") + " / " + mouse().fact("product") + ")"; }

TEST_F(linuxToolsTest, MonitorWritesEachReportWithTheFunctionsPixelsAsCsv) {
    linuxTestbed::shared().load(mouse());
    std::vector<std::string> argv = {toolPath("dararuduv-monitor"), "--csv"};
    const std::vector<std::string> arguments = monitorArguments();
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ToolProcess monitor(argv);
    ASSERT_TRUE(monitor.waitForError(names() + " active, reporting at " + mouse().fact("rateHz") +
                                         " Hz",
                                     kWait))
        << monitor.error();
    writeFrames();
    ASSERT_TRUE(monitor.waitForOutputLines(1 + kFrameCount, kWait)) << monitor.output();
    monitor.signal(SIGINT);
    ASSERT_EQ(monitor.finish(kWait), 0) << monitor.error();

    const std::vector<std::string> lines = linesOf(monitor.output());
    ASSERT_EQ(lines.size(), 1 + kFrameCount) << monitor.output();
    EXPECT_EQ(lines[0], "timestamp_ns,time,interval_ms,latency_us,dx,dy,buttons,"
                        "naive:?cdgain=2 px,naive:?cdgain=2 py,rate_hz");
    long previous = 0;
    for (std::size_t i = 0; i < kFrameCount; ++i) {
        const std::vector<std::string> row = fields(lines[i + 1]);
        ASSERT_EQ(row.size(), 10u) << lines[i + 1];
        const long timestamp = std::stol(row[0]);
        EXPECT_GE(timestamp, previous) << lines[i + 1];
        previous = timestamp;
        EXPECT_EQ(row[2].empty(), i == 0) << "the first report has no interval: " << lines[i + 1];
        // Stamped by the kernel (here the emulation) before the monitor got it.
        EXPECT_GE(std::stoll(row[3]), 0) << lines[i + 1];
        EXPECT_EQ(std::stoi(row[4]), kFrames[i].dx) << lines[i + 1];
        EXPECT_EQ(std::stoi(row[5]), kFrames[i].dy) << lines[i + 1];
        EXPECT_EQ(std::stoi(row[6]), kFrames[i].buttons) << lines[i + 1];
        EXPECT_EQ(std::stoi(row[7]), 2 * kFrames[i].dx) << lines[i + 1];
        EXPECT_EQ(std::stoi(row[8]), 2 * kFrames[i].dy) << lines[i + 1];
    }
    // The summary goes to stderr in CSV mode: 3 + 5 - 4 + 1 = 5 and -1 + 2 + 7 + 1 = 9.
    EXPECT_NE(monitor.error().find("summary: 8 reports"), std::string::npos) << monitor.error();
    EXPECT_NE(monitor.error().find("(dx 5, dy 9)"), std::string::npos) << monitor.error();
    EXPECT_NE(monitor.error().find("[1] pixels travelled: "), std::string::npos);
    EXPECT_NE(monitor.error().find("(dx 10, dy 18)"), std::string::npos) << monitor.error();
}

// The kernel's times of the frames written at once: 4 ms apart, the first 2 s before the write.
const std::int64_t kBatchIntervalUs = 4000;
const std::int64_t kBatchAgeUs = 2000000;

// Every frame in one write: the reader delivers them in one batch, faster than the monitor's
// main thread looks at the count. Each frame has its own kernel time (kBatchIntervalUs apart,
// the first kBatchAgeUs before the write).
void writeFramesAtOnce() {
    std::vector<linuxEvdevFrames::TimedFrame> frames;
    const std::int64_t firstUs = linuxEvdevFrames::nowUs() - kBatchAgeUs;
    int buttons = 0;
    for (const Frame& frame : kFrames) {
        const std::int64_t timeUs = firstUs + kBatchIntervalUs * std::int64_t(frames.size());
        frames.push_back({timeUs, linuxEvdevFrames::report(frame.dx, frame.dy, buttons,
                                                           frame.buttons)});
        buttons = frame.buttons;
    }
    linuxTestbed::shared().write(mouse().node(), linuxEvdevFrames::bytes(frames));
}

TEST_F(linuxToolsTest, MonitorStopsAfterExactlyCountReportsWithColumnsPerFunction) {
    linuxTestbed::shared().load(mouse());
    for (const std::size_t count : {std::size_t(1), std::size_t(5)}) {
        ToolProcess monitor({toolPath("dararuduv-monitor"), "--csv", "--count",
                             std::to_string(count), "--device", mouse().uri(), "--display",
                             "dummy:?ppi=110", "--function", "naive:?cdgain=2", "--function",
                             "naive:?cdgain=3"});
        ASSERT_TRUE(monitor.waitForError("active", kWait)) << monitor.error();
        EXPECT_NE(monitor.error().find("functions naive:?cdgain=2, naive:?cdgain=3"),
                  std::string::npos)
            << monitor.error();
        writeFramesAtOnce();
        // It ends by itself.
        ASSERT_EQ(monitor.finish(kWait), 0) << monitor.error();
        const std::vector<std::string> lines = linesOf(monitor.output());
        ASSERT_EQ(lines.size(), 1 + count) << "--count " << count << ":\n" << monitor.output();
        EXPECT_EQ(lines[0], "timestamp_ns,time,interval_ms,latency_us,dx,dy,buttons,"
                            "naive:?cdgain=2 px,naive:?cdgain=2 py,naive:?cdgain=3 px,"
                            "naive:?cdgain=3 py,rate_hz");
        for (std::size_t i = 0; i < count; ++i) {
            const std::vector<std::string> row = fields(lines[i + 1]);
            ASSERT_EQ(row.size(), 12u) << lines[i + 1];
            // The frames of one read, each with its kernel time: 4 ms apart, not 0.
            if (i > 0) {
                EXPECT_EQ(row[2], "4.000") << lines[i + 1];
            }
            // Read after the write, so at least the frame's age then; far less than a minute.
            const long long latencyUs = std::stoll(row[3]);
            EXPECT_GE(latencyUs, kBatchAgeUs - kBatchIntervalUs * std::int64_t(i)) << lines[i + 1];
            EXPECT_LT(latencyUs, kBatchAgeUs + 60000000) << lines[i + 1];
            EXPECT_EQ(std::stoi(row[4]), kFrames[i].dx) << lines[i + 1];
            EXPECT_EQ(std::stoi(row[7]), 2 * kFrames[i].dx) << lines[i + 1];
            EXPECT_EQ(std::stoi(row[8]), 2 * kFrames[i].dy) << lines[i + 1];
            EXPECT_EQ(std::stoi(row[9]), 3 * kFrames[i].dx) << lines[i + 1];
            EXPECT_EQ(std::stoi(row[10]), 3 * kFrames[i].dy) << lines[i + 1];
        }
        EXPECT_NE(monitor.error().find("summary: " + std::to_string(count) + " reports"),
                  std::string::npos)
            << monitor.error();
        // One distribution: every interval is 4 ms, and the rate is that of the median.
        const std::string intervals =
            count > 1 ? "intervals: median 4.000 ms, p90 4.000 ms, p99 4.000 ms, max 4.000 ms"
                      : "intervals: - (";
        EXPECT_NE(monitor.error().find(intervals), std::string::npos) << monitor.error();
        EXPECT_NE(monitor.error().find(count > 1 ? "report rate: 250.0 Hz" : "report rate: -"),
                  std::string::npos)
            << monitor.error();
        EXPECT_NE(monitor.error().find("latencies: median "), std::string::npos)
            << monitor.error();
        EXPECT_NE(monitor.error().find("[2] pixels travelled: "), std::string::npos);
    }
}

// The environment of a tool that may not open the nodes of these fixtures.
std::vector<std::string> refusing(const std::vector<const linuxFixture*>& refused) {
    std::vector<std::string> nodes;
    for (const linuxFixture* fixture : refused) nodes.push_back(fixture->node());
    return linuxOpenDenial::preloadEnvironment(DARARUDUV_OPEN_DENIAL_MODULE, nodes);
}

// A fixture's line and object when its node cannot be opened.
std::string unreadableLineOf(const linuxFixture& fixture) {
    std::ostringstream out;
    out << "!  " << std::left << std::setw(30) << fixture.uri() << std::setw(8)
        << hexID(fixture, "vendorID") << std::setw(9) << hexID(fixture, "productID")
        << std::setw(16) << "-" << fixture.fact("vendor") << " / " << fixture.fact("product")
        << "  (unreadable: Permission denied)";
    return out.str();
}
std::string unreadableJsonOf(const linuxFixture& fixture) {
    std::string object = jsonOf(fixture, nullptr, false);
    return object.substr(0, object.size() - 1) + ", \"state\": \"unreadable: Permission denied\"}";
}

TEST_F(linuxToolsTest, ListShowsDevicesThatCannotBeReadAndFailsOnlyWhenNoneCanBe) {
    const std::vector<const linuxFixture*> every = byUri();
    for (const linuxFixture* fixture : every) linuxTestbed::shared().load(*fixture);
    struct Case {
        const char* what;
        std::vector<const linuxFixture*> refused;
        int status;
    };
    const Case cases[] = {
        {"the mouse refused", {&mouse()}, 0},
        {"every node refused", every, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Attached devices first, in their order, then those that cannot be read.
        std::vector<std::string> objects;
        std::vector<std::string> lines = {};
        for (const linuxFixture* fixture : every) {
            if (std::find(c.refused.begin(), c.refused.end(), fixture) != c.refused.end()) continue;
            objects.push_back(jsonOf(*fixture, nullptr, true));
            lines.push_back(lineOf(*fixture, "   ", true));
        }
        if (lines.empty()) lines.push_back("   (no zevozozu device attached)");
        for (const linuxFixture* fixture : every) {
            if (std::find(c.refused.begin(), c.refused.end(), fixture) == c.refused.end()) continue;
            objects.push_back(unreadableJsonOf(*fixture));
            lines.push_back(unreadableLineOf(*fixture));
        }
        std::string expectedJson = "[";
        for (std::size_t i = 0; i < objects.size(); ++i) {
            expectedJson += (i ? ",\n " : "\n ") + objects[i];
        }
        expectedJson += "\n]\n";

        const ToolResult json = ToolProcess::run(
            {toolPath("dararuduv-list"), "--json", "--wait", "1500"}, refusing(c.refused));
        EXPECT_EQ(json.status, c.status) << json.err;
        EXPECT_EQ(json.out, expectedJson);
        // The library names each node, its reason and the remedy.
        for (const linuxFixture* fixture : c.refused) {
            EXPECT_NE(json.err.find("cannot open " + fixture->node() + " (Permission denied)"),
                      std::string::npos)
                << json.err;
        }
        EXPECT_NE(json.err.find("70-dararuduv-pointer.rules"), std::string::npos) << json.err;

        const ToolResult human = ToolProcess::run(
            {toolPath("dararuduv-list"), "--wait", "1500"}, refusing(c.refused));
        EXPECT_EQ(human.status, c.status) << human.err;
        std::vector<std::string> printed = linesOf(human.out);
        ASSERT_FALSE(printed.empty());
        printed.erase(printed.begin());  // the titles
        EXPECT_EQ(printed, lines) << human.out;
        if (c.status != 0) {
            EXPECT_NE(human.err.find("none of them can be read"), std::string::npos) << human.err;
        }
    }
}

TEST_F(linuxToolsTest, MonitorSaysWhyItsDeviceIsMissing) {
    const linuxFixture& refused = mouse();
    const linuxFixture& other = arriving();
    linuxTestbed::shared().load(refused);
    linuxTestbed::shared().load(other);
    const std::string attached =
        "  " + other.uri() + " (" + other.fact("vendor") + " / " + other.fact("product") + ")\n";
    struct Case {
        std::string device;
        std::string says;
    };
    const Case cases[] = {
        {refused.uri(), "device " + refused.uri() + ": cannot be read: Permission denied"},
        // A node that no fixture has.
        {"input:/dev/input/absent", "device input:/dev/input/absent is not attached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const ToolResult result = ToolProcess::run(
            {toolPath("dararuduv-monitor"), "--no-wait", "--device", c.device, "--display",
             "dummy:?ppi=110", "--function", "naive:?cdgain=2"},
            refusing({&refused}));
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("attached devices:\n" + attached), std::string::npos)
            << result.err;
        EXPECT_EQ(result.out, "");
    }

    // Without --no-wait it waits, saying why.
    ToolProcess monitor({toolPath("dararuduv-monitor"), "--device", refused.uri(), "--display",
                         "dummy:?ppi=110", "--function", "naive:?cdgain=2"},
                        refusing({&refused}));
    EXPECT_TRUE(monitor.waitForError(
        "not attached (waiting): cannot be read: Permission denied", kWait))
        << monitor.error();
    monitor.signal(SIGINT);
    EXPECT_EQ(monitor.finish(kWait), 0) << monitor.error();
}

TEST_F(linuxToolsTest, MonitorPrintsLinesForPeopleAndASummaryOnCtrlC) {
    linuxTestbed::shared().load(mouse());
    std::vector<std::string> argv = {toolPath("dararuduv-monitor")};
    const std::vector<std::string> arguments = monitorArguments();
    argv.insert(argv.end(), arguments.begin(), arguments.end());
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
    EXPECT_NE(summary.find("intervals: median "), std::string::npos) << summary;
    EXPECT_NE(summary.find("latencies: median "), std::string::npos) << summary;
    EXPECT_NE(summary.find("report rate: "), std::string::npos) << summary;
    EXPECT_NE(summary.find("counts travelled: "), std::string::npos) << summary;
    EXPECT_NE(summary.find("(dx 5, dy 9), "), std::string::npos) << summary;
    EXPECT_NE(summary.find("mm at 400 cpi"), std::string::npos) << summary;
    EXPECT_NE(summary.find("[1] pixels travelled: "), std::string::npos) << summary;
}

TEST_F(linuxToolsTest, DemoShowsAnAttachedMouseInsteadOfTheEmulatedOne) {
    linuxTestbed::shared().load(mouse());
    ToolProcess demo({toolPath("dararuduv-demo"), "--duration", "2", "--display", "dummy:?ppi=110",
                      "naive:?cdgain=1", "naive:?cdgain=2"});
    ASSERT_TRUE(demo.waitForError("move the mouse (2 s, Ctrl-C ends)", kWait)) << demo.error();
    writeFrames();
    ASSERT_EQ(demo.finish(kWait), 0) << demo.error();
    const std::string out = demo.output();
    const std::string names = mouse().fact("vendor") + " / " + mouse().fact("product");
    EXPECT_EQ(out.find("Mouse: " + mouse().uri() + " (" + names + ", 400 cpi, " +
                       mouse().fact("rateHz") + " Hz)\n"),
              0u)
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
