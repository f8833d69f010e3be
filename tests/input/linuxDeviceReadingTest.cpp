// Reports read from the nodes of the machine emulated by umockdev: bytes
// written into an emulated node as its hardware would write them reach the
// callbacks of the system devices bound to it, one callback per evdev frame
// or PS/2 packet (their time stamps: linuxReportTimesTest). The tests of one
// node format run over every fixture whose node delivers it.

#include <gtest/gtest.h>
#include <linux/input.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "linuxInputFixture.h"
#include "linuxSyscallSpy.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

namespace travik {
namespace test {
namespace {

using emulation::linuxSyscallSpy;

Event left(int value) { return Event{EV_KEY, BTN_LEFT, value}; }

// Fixtures read as evdev records, and those read as PS/2 packets.
const linuxFixtureQuery kEvdev = linuxFixtureQuery().require("format", "evdev");
const linuxFixtureQuery kPackets = linuxFixtureQuery().require("format", "ps2");

// Watches the reads of the node's descriptors (linuxSyscallSpy), failing them with error
// when it is not 0.
void watchReadsOf(const linuxTestbed& testbed, const std::string& node, int error = 0) {
    linuxSyscallSpy::watch({testbed.terminalOf(node)});
    linuxSyscallSpy::failReads(error);
}

class linuxDeviceReadingTest : public LinuxFixtureTest {
protected:
    // Plugs the fixture and binds a device with a ReportLog to it.
    DevicePtr bind(ReportLog& log) {
        plugAndWait(fixture());
        DevicePtr device = make(fixture().uri());
        EXPECT_TRUE(device->isActive()) << fixture().name();
        device->setZevozozuCallback(ReportLog::callback, &log);
        return device;
    }
    void write(const std::vector<unsigned char>& bytes) { testbed().write(fixture().node(), bytes); }
    void TearDown() override {
        linuxSyscallSpy::watch({});
        linuxSyscallSpy::answerKeyState(-1);
        LinuxInputTest::TearDown();
    }
};
class linuxEvdevReadingTest : public linuxDeviceReadingTest {};
class linuxPacketReadingTest : public linuxDeviceReadingTest {};

void expectReport(const Report& report, int dx, int dy, int buttons, const std::string& what) {
    EXPECT_EQ(report.dx, dx) << what;
    EXPECT_EQ(report.dy, dy) << what;
    EXPECT_EQ(report.buttons, buttons) << what;
}

TEST_P(linuxEvdevReadingTest, FramesAreOneCallbackEach) {
    ReportLog log;
    const DevicePtr device = bind(log);
    const TimeStamp::nanotime before = TimeStamp::now();
    // Two frames in one write: one batch, two callbacks, each with the time the kernel gave its
    // frame (here the same moment).
    write(evdevBytes({relX(3), relX(5), kSyn, relY(-2), left(1), kSyn}));
    ASSERT_TRUE(log.waitForCount(2));
    write(evdevBytes({relX(1), kSyn}));
    write(evdevBytes({left(0), kSyn}));
    ASSERT_TRUE(log.waitForCount(4));
    const std::vector<Report> reports = log.reports();
    ASSERT_EQ(reports.size(), 4u);
    expectReport(reports[0], 5, 0, 0, "later REL_X wins");
    expectReport(reports[1], 0, -2, 1, "press");
    expectReport(reports[2], 1, 0, 1, "still held");
    expectReport(reports[3], 0, 0, 0, "release");
    EXPECT_EQ(reports[0].timestamp, reports[1].timestamp);
    EXPECT_GE(reports[0].timestamp, before);
    EXPECT_GE(reports[2].timestamp, reports[1].timestamp);
    // Every report of a device comes on its reader thread.
    EXPECT_NE(reports[0].thread, std::this_thread::get_id());
    for (const Report& report : reports) EXPECT_EQ(report.thread, reports[0].thread);
}

TEST_P(linuxPacketReadingTest, PacketsAreOneCallbackEachWithDyGrowingDownwards) {
    ReportLog log;
    const DevicePtr device = bind(log);
    // Two packets in one write; the packets count upward motion as positive.
    write({0x08, 4, 3, 0x09 | 0x20, 0, 0xfe});
    ASSERT_TRUE(log.waitForCount(2));
    const std::vector<Report> reports = log.reports();
    expectReport(reports[0], 4, -3, 0, "up is negative dy");
    expectReport(reports[1], 0, 2, 1, "down is positive dy");
    EXPECT_EQ(reports[0].timestamp, reports[1].timestamp);
}

TEST_P(linuxEvdevReadingTest, TrailingPartialEventsWaitForTheirRest) {
    ReportLog log;
    const DevicePtr device = bind(log);
    const std::vector<unsigned char> bytes = evdevBytes({relX(3), kSyn, relY(7), kSyn});
    const std::size_t cut = 2 * Frames::kRecordBytes + 10;  // inside REL_Y 7
    write({bytes.begin(), bytes.begin() + cut});
    ASSERT_TRUE(log.waitForCount(1));
    write({bytes.begin() + cut, bytes.end()});
    ASSERT_TRUE(log.waitForCount(2));
    const std::vector<Report> reports = log.reports();
    ASSERT_EQ(reports.size(), 2u);
    expectReport(reports[0], 3, 0, 0, "before the cut");
    expectReport(reports[1], 0, 7, 0, "the completed event");
}

TEST_P(linuxPacketReadingTest, TrailingPartialPacketsWaitForTheirRest) {
    ReportLog log;
    const DevicePtr device = bind(log);
    write({0x08, 1, 1, 0x09});
    ASSERT_TRUE(log.waitForCount(1));
    write({2, 0xff});
    ASSERT_TRUE(log.waitForCount(2));
    const std::vector<Report> reports = log.reports();
    ASSERT_EQ(reports.size(), 2u);
    expectReport(reports[0], 1, -1, 0, "before the cut");
    expectReport(reports[1], 2, 1, 1, "the completed packet");
}

TEST_P(linuxEvdevReadingTest, ManyEventsArriveInFewReads) {
    ReportLog log;
    const DevicePtr device = bind(log);
    watchReadsOf(testbed(), fixture().node());
    const int frames = 30;  // 60 events
    std::vector<unsigned char> bytes;
    for (int i = 1; i <= frames; ++i) {
        const std::vector<unsigned char> frame = evdevBytes({relX(i), kSyn});
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    write(bytes);
    ASSERT_TRUE(log.waitForCount(frames));
    const std::vector<Report> reports = log.reports();
    for (int i = 0; i < frames; ++i) EXPECT_EQ(reports[i].dx, i + 1);
    // One event per read would take 60 reads.
    EXPECT_LT(linuxSyscallSpy::counts().dataReads, 15u);
}

TEST_P(linuxEvdevReadingTest, ButtonStateIsKeptWhileNoDeviceIsBound) {
    plugAndWait(fixture());
    watchReadsOf(testbed(), fixture().node());
    write(evdevBytes({left(1), kSyn}));
    ASSERT_TRUE(waitUntil([] { return linuxSyscallSpy::counts().dataReads >= 1; }))
        << "the reader read the press";
    ReportLog log;
    const DevicePtr device = make(fixture().uri());
    device->setZevozozuCallback(ReportLog::callback, &log);
    write(evdevBytes({relX(1), kSyn}));
    // The press itself may still reach the device: the read was counted before its frame was
    // handed on, and the device may bind in between. The motion's report is the one to check.
    auto motion = [&log](Report* found) {
        for (const Report& report : log.reports()) {
            if (report.dx == 0 && report.dy == 0) continue;
            *found = report;
            return true;
        }
        return false;
    };
    Report report{};
    ASSERT_TRUE(waitUntil([&] { return motion(&report); }));
    expectReport(report, 1, 0, 1, "pressed before the device was bound");
}

TEST_P(linuxEvdevReadingTest, EachDeviceOfANodeGetsTheButtonsItsUriAsksFor) {
    plugAndWait(fixture());
    ReportLog threeLog, fiveLog;
    const DevicePtr three = make(fixture().uri());
    const DevicePtr five = make(fixture().uri() + "?buttons=5");
    ASSERT_TRUE(three->isActive() && five->isActive()) << fixture().name();
    three->setZevozozuCallback(ReportLog::callback, &threeLog);
    five->setZevozozuCallback(ReportLog::callback, &fiveLog);
    struct Step {
        const char* what;
        int dx, dy;
        int buttons;  // held after the frame: 8 side, 16 extra
        int threeGets, fiveGets;
    };
    const Step steps[] = {
        // With three buttons a side button's frame is a report of zero motion, unchanged
        // buttons: as every frame that changes nothing the device reports.
        {"side pressed", 0, 0, 8, 0, 8},
        {"extra pressed while moving", 2, -1, 8 | 16, 0, 8 | 16},
        {"left pressed", 0, 0, 1 | 8 | 16, 1, 1 | 8 | 16},
        {"side released", 3, 0, 1 | 16, 1, 1 | 16},
        {"all released", 0, 0, 0, 0, 0},
    };
    int held = 0;
    for (const Step& step : steps) {
        write(Frames::bytes(Frames::report(step.dx, step.dy, held, step.buttons)));
        held = step.buttons;
    }
    const std::size_t count = sizeof(steps) / sizeof(steps[0]);
    ASSERT_TRUE(threeLog.waitForCount(count) && fiveLog.waitForCount(count));
    for (std::size_t i = 0; i < count; ++i) {
        expectReport(threeLog.reports()[i], steps[i].dx, steps[i].dy, steps[i].threeGets,
                     std::string("buttons=3: ") + steps[i].what);
        expectReport(fiveLog.reports()[i], steps[i].dx, steps[i].dy, steps[i].fiveGets,
                     std::string("buttons=5: ") + steps[i].what);
    }
}

TEST_P(linuxEvdevReadingTest, SynDroppedDiscardsTheTornFrameAndReadsTheButtonsBack) {
    struct Case {
        const char* what;
        int keyState;  // the device's EVIOCGKEY answer; -1: the request fails
        int buttonsAfter;
    };
    const Case cases[] = {
        {"the device reports the lost release", 0, 0},
        {"without an answer the state before the overflow stays", -1, 1},
    };
    for (const Case& c : cases) {
        linuxSyscallSpy::answerKeyState(c.keyState);
        ReportLog log;
        const DevicePtr device = bind(log);
        write(evdevBytes({left(1), kSyn}));
        ASSERT_TRUE(log.waitForCount(1)) << c.what;
        // The overflow lost the release; the frame in progress and the rest of
        // the span up to the next SYN_REPORT are torn.
        write(evdevBytes({relX(40), Event{EV_SYN, SYN_DROPPED, 0}, relX(50), kSyn, relX(2), kSyn}));
        ASSERT_TRUE(log.waitForCount(2)) << c.what;
        write(evdevBytes({relX(3), kSyn}));
        ASSERT_TRUE(log.waitForCount(3)) << c.what;
        const std::vector<Report> reports = log.reports();
        ASSERT_EQ(reports.size(), 3u) << c.what;
        expectReport(reports[1], 2, 0, c.buttonsAfter, c.what);
        expectReport(reports[2], 3, 0, c.buttonsAfter, c.what);
        unplugAndWait(fixture());
    }
}

TEST_P(linuxEvdevReadingTest, AFailingNodeIsNotReadInALoop) {
    // ENODEV: the device is unplugged; EIO: the node broke. Either way the
    // node stays readable, and a reader that went on would spin.
    for (int error : {ENODEV, EIO}) {
        SCOPED_TRACE(error);
        ReportLog log;
        const DevicePtr device = bind(log);
        // From now on every read of the node fails with that error.
        watchReadsOf(testbed(), fixture().node(), error);
        // The unread bytes keep the node readable.
        write(evdevBytes({relX(1), kSyn}));
        ASSERT_TRUE(waitUntil([] { return linuxSyscallSpy::counts().failedReads >= 1; }));
        // A reader that went on would fail thousands of reads in this time.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LE(linuxSyscallSpy::counts().failedReads, 2u);
        // The removal still ends the reader and unbinds the device.
        unplugAndWait(fixture());
        EXPECT_TRUE(waitUntil([&] { return !device->isActive(); }));
        EXPECT_TRUE(log.reports().empty());
        linuxSyscallSpy::watch({});
    }
}

TEST_P(linuxEvdevReadingTest, AThrowingCallbackDoesNotEndTheReader) {
    // A callback is application code running on a library thread: an
    // exception it lets escape must not end the program, nor the delivery of
    // the next reports.
    struct Thrower {
        static void callback(void* context, TimeStamp::nanotime t, int dx, int dy, int buttons) {
            ReportLog::callback(context, t, dx, dy, buttons);
            throw std::runtime_error("callback refuses the report");
        }
    };
    ReportLog log;
    const DevicePtr device = bind(log);
    device->setZevozozuCallback(Thrower::callback, &log);
    write(evdevBytes({relX(2), kSyn, relX(3), kSyn}));
    ASSERT_TRUE(log.waitForCount(2));
    write(evdevBytes({relY(4), kSyn}));
    ASSERT_TRUE(log.waitForCount(3));
    const std::vector<Report> reports = log.reports();
    expectReport(reports[1], 3, 0, 0, "second frame of the batch still delivered");
    expectReport(reports[2], 0, 4, 0, "next batch still delivered");
}

TEST_P(linuxEvdevReadingTest, BatchFramesShareATimeStampThatFunctionsAccept) {
    // With the read time, two frames of one batch reach a function with
    // equal time stamps: no time passes between them. The functions that
    // look at the time must give defined results.
    const std::unique_ptr<DisplayDevice> display(DisplayDevice::create("dummy:?ppi=96"));
    for (const char* function : {"xorg:", "subpixel:?transFunc=constant%3A%3Fcdgain%3D2"}) {
        // Declared before the device, which is destroyed first.
        ReportLog log;
        std::vector<std::pair<double, double>> pixels;
        std::unique_ptr<TransferFunction> transfer;
        plugAndWait(fixture());
        const DevicePtr device = make(fixture().uri() + "?clock=read");
        transfer.reset(TransferFunction::create(function, device.get(), display.get()));
        log.onReport = [&](const Report& report) {
            double px = 0.0;
            double py = 0.0;
            transfer->applyd(report.dx, report.dy, &px, &py, report.timestamp);
            pixels.emplace_back(px, py);
        };
        device->setZevozozuCallback(ReportLog::callback, &log);
        write(evdevBytes({relX(10), relY(4), kSyn, relX(12), relY(-3), kSyn}));
        ASSERT_TRUE(log.waitForCount(2)) << function;
        const std::vector<Report> reports = log.reports();
        EXPECT_EQ(reports[0].timestamp, reports[1].timestamp) << function;
        ASSERT_EQ(pixels.size(), 2u) << function;
        for (const auto& moved : pixels) {
            EXPECT_TRUE(std::isfinite(moved.first) && std::isfinite(moved.second))
                << function << ": " << moved.first << ", " << moved.second;
        }
        EXPECT_GT(pixels[1].first, 0.0) << function << ": the second frame moves right";
        unplugAndWait(fixture());
    }
}

INSTANTIATE_TEST_SUITE_P(Evdev, linuxEvdevReadingTest, ::testing::ValuesIn(fixtureParams(kEvdev)));
INSTANTIATE_TEST_SUITE_P(Packets, linuxPacketReadingTest,
                         ::testing::ValuesIn(fixtureParams(kPackets)));

}  // namespace
}  // namespace test
}  // namespace travik
