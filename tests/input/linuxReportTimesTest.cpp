// The time stamps of the reports read from the nodes of the machine emulated by umockdev: the
// frames of an event node carry the kernel's time of each frame by default ("clock=kernel")
// and the reader's time of the read under "clock=read", each device bound to a node taking the
// time its own key asks for; mouse nodes carry no times and keep the read time.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "linuxInputFixture.h"
#include "travik/functions/TransferFunction.h"
#include "travik/output/DisplayDevice.h"

namespace travik {
namespace test {
namespace {

const linuxFixtureQuery kEvdev = linuxFixtureQuery().require("format", "evdev");
const linuxFixtureQuery kPackets = linuxFixtureQuery().require("format", "ps2");

// Kernel times of a slow stroke, in microseconds since the epoch: two frames 20 ms apart that
// the reader finds in one read, then a third one a little later. Far from the time of the
// test run, so that no read time can pass for one of them.
const std::int64_t kFirstUs = 1600000000123457;
const std::int64_t kSecondUs = kFirstUs + 20000;
const std::int64_t kThirdUs = kSecondUs + 7999;

std::vector<unsigned char> twoFrameBatch() {
    return Frames::bytes({{kFirstUs, {relX(10), relY(4), kSyn}},
                          {kSecondUs, {relX(12), relY(-3), kSyn}}});
}

class linuxReportTimesTest : public LinuxFixtureTest {
protected:
    // A device of the fixture's node with the query (may be empty), reporting into log.
    DevicePtr bind(ReportLog& log, const std::string& query) {
        DevicePtr device = make(fixture().uri() + query);
        EXPECT_TRUE(device->isActive()) << fixture().name() << query;
        device->setZevozozuCallback(ReportLog::callback, &log);
        return device;
    }
    void write(const std::vector<unsigned char>& bytes) { testbed().write(fixture().node(), bytes); }
};
class linuxEvdevTimesTest : public linuxReportTimesTest {};
class linuxPacketTimesTest : public linuxReportTimesTest {};

// Every report of log lies in [before, after] and they all share one time: the read time.
void expectReadTime(const std::vector<Report>& reports, TimeStamp::nanotime before,
                    TimeStamp::nanotime after, const std::string& what) {
    ASSERT_FALSE(reports.empty()) << what;
    for (const Report& report : reports) {
        EXPECT_GE(report.timestamp, before) << what;
        EXPECT_LE(report.timestamp, after) << what;
        EXPECT_EQ(report.timestamp, reports[0].timestamp) << what << ": one read, one time";
    }
}

TEST_P(linuxEvdevTimesTest, EachDeviceGetsTheTimeItsClockAsksFor) {
    ReportLog kernelLog, explicitLog, readLog;
    plugAndWait(fixture());
    const DevicePtr byDefault = bind(kernelLog, "");
    const DevicePtr kernel = bind(explicitLog, "?clock=kernel");
    const DevicePtr read = bind(readLog, "?clock=read");
    const TimeStamp::nanotime before = TimeStamp::now();
    write(twoFrameBatch());
    ASSERT_TRUE(kernelLog.waitForCount(2) && explicitLog.waitForCount(2) &&
                readLog.waitForCount(2));
    const TimeStamp::nanotime after = TimeStamp::now();

    // Exactly the kernel's microseconds, as nanoseconds: two frames of one read, two times.
    const std::vector<TimeStamp::nanotime> expected = {kFirstUs * 1000, kSecondUs * 1000};
    for (const ReportLog* log : {&kernelLog, &explicitLog}) {
        const std::vector<Report> reports = log->reports();
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].timestamp, expected[0]);
        EXPECT_EQ(reports[1].timestamp, expected[1]);
        EXPECT_EQ(reports[1].dx, 12) << "the times go with their own frames";
    }
    expectReadTime(readLog.reports(), before, after, "clock=read");

    // A later write: the kernel's time of its frame again, and a read time of the reader's.
    // (The reader may still be draining the first batch and find the frame in the same batch,
    // with that batch's read time: no lower bound but the first write.)
    write(Frames::bytes({relX(1), kSyn}, kThirdUs));
    ASSERT_TRUE(kernelLog.waitForCount(3) && readLog.waitForCount(3));
    const TimeStamp::nanotime afterThird = TimeStamp::now();
    EXPECT_EQ(kernelLog.reports()[2].timestamp, kThirdUs * 1000);
    const Report third = readLog.reports()[2];
    EXPECT_GE(third.timestamp, readLog.reports()[1].timestamp);
    EXPECT_LE(third.timestamp, afterThird);
}

TEST_P(linuxEvdevTimesTest, KernelTimesGiveFunctionsTheIntervalsOfTheBatch) {
    // With the read time the two frames of one read come 0 ms apart to a velocity-based
    // function; with the kernel's times it sees the 20 ms between them, and gives what it gives
    // for frames 20 ms apart.
    const char* const function = "xorg:classic";
    const std::unique_ptr<DisplayDevice> display(DisplayDevice::create("dummy:?ppi=96"));
    struct Side {
        ReportLog log;
        std::unique_ptr<TransferFunction> transfer;
        std::vector<double> px;
    };
    Side kernel, read;
    plugAndWait(fixture());
    const DevicePtr kernelDevice = make(fixture().uri());
    const DevicePtr readDevice = make(fixture().uri() + "?clock=read");
    for (auto side : {std::make_pair(&kernel, kernelDevice.get()),
                      std::make_pair(&read, readDevice.get())}) {
        Side* s = side.first;
        s->transfer.reset(TransferFunction::create(function, side.second, display.get()));
        s->log.onReport = [s](const Report& report) {
            double px = 0.0;
            double py = 0.0;
            s->transfer->applyd(report.dx, report.dy, &px, &py, report.timestamp);
            s->px.push_back(px);
        };
        side.second->setZevozozuCallback(ReportLog::callback, &s->log);
    }
    write(twoFrameBatch());
    ASSERT_TRUE(kernel.log.waitForCount(2) && read.log.waitForCount(2));
    ASSERT_EQ(kernel.px.size(), 2u);
    ASSERT_EQ(read.px.size(), 2u);

    // The same function given the two frames 20 ms apart, and 0 ms apart.
    const auto secondFramePx = [&](TimeStamp::nanotime secondNs) {
        const std::unique_ptr<TransferFunction> fresh(
            TransferFunction::create(function, kernelDevice.get(), display.get()));
        double px = 0.0;
        double py = 0.0;
        fresh->applyd(10, 4, &px, &py, kFirstUs * 1000);
        fresh->applyd(12, -3, &px, &py, secondNs);
        return px;
    };
    const double apartPx = secondFramePx(kSecondUs * 1000);
    const double togetherPx = secondFramePx(kFirstUs * 1000);
    ASSERT_NE(apartPx, togetherPx) << function << " does not look at the interval";
    EXPECT_EQ(kernel.px[1], apartPx);
    EXPECT_EQ(read.px[1], togetherPx);
}

TEST_P(linuxPacketTimesTest, MouseNodesKeepTheReadTime) {
    ReportLog kernelLog, readLog;
    plugAndWait(fixture());
    const DevicePtr kernel = bind(kernelLog, "?clock=kernel");
    const DevicePtr read = bind(readLog, "?clock=read");
    const TimeStamp::nanotime before = TimeStamp::now();
    write({0x08, 4, 3, 0x09, 0, 0xfe});
    ASSERT_TRUE(kernelLog.waitForCount(2) && readLog.waitForCount(2));
    const TimeStamp::nanotime after = TimeStamp::now();
    expectReadTime(kernelLog.reports(), before, after, "clock=kernel on a mouse node");
    expectReadTime(readLog.reports(), before, after, "clock=read on a mouse node");
}

INSTANTIATE_TEST_SUITE_P(Evdev, linuxEvdevTimesTest, ::testing::ValuesIn(fixtureParams(kEvdev)));
INSTANTIATE_TEST_SUITE_P(Packets, linuxPacketTimesTest,
                         ::testing::ValuesIn(fixtureParams(kPackets)));

}  // namespace
}  // namespace test
}  // namespace travik
