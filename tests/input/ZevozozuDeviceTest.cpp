/*
 * Checks what the base device does, through the dummy device: the histogram of report intervals,
 * the rate estimated from it, the factory with its environment override, and idle. Each registered
 * time is compared with the previous one, and the difference is counted in one of five classes or
 * nowhere; the estimate is then drawn from the counts, with -1 for no result. The order of reports
 * therefore matters, and each histogram test starts with a fresh device.
 */
#include "travik/input/ZevozozuDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "travik/input/DummyZevozozuDevice.h"

using travik::DummyZevozozuDevice;
using travik::TimeStamp;
using travik::URI;
using travik::ZevozozuDevice;
using travik::test::ScopedEnvironment;

namespace {

// Gives the tests access to the histogram of the base class.
class ProbeDevice : public DummyZevozozuDevice {
public:
    ProbeDevice() : DummyZevozozuDevice(URI("dummy:")) {}
    using ZevozozuDevice::estimatedUpdateFrequency;
    using ZevozozuDevice::registerTimestamp;
    // Class 0 holds the longest intervals and class 4 the shortest; cls has to stay within 0 to 4.
    std::uint64_t count(int cls) const { return intervalCounts[cls].load(); }
    TimeStamp::nanotime last() const { return lastTimestamp.load(); }
};

// Returns the message of the std::runtime_error thrown by create, or a fixed text if nothing is
// thrown, so that a missing error shows up as a mismatch. Exceptions of other types pass through
// to the test.
std::string errorOf(const std::string& uri) {
    try {
        std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create(uri));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

// A fresh device has 0 as its last time, so a first report at this value is 1.5e15 us later, far
// beyond the 14000 us limit, and counts as a pause. It also leaves room for added intervals below
// the 64-bit maximum of about 9.22e18.
const TimeStamp::nanotime kStart = 1500000000000000000LL;

}  // namespace

TEST(ZevozozuDeviceTest, FreshDeviceHasEmptyHistogram) {
    ProbeDevice device;
    for (int cls = 0; cls < 5; ++cls) EXPECT_EQ(device.count(cls), 0u) << "class " << cls;
    EXPECT_EQ(device.last(), 0);
    EXPECT_EQ(device.estimatedUpdateFrequency(), -1.0);
}

TEST(ZevozozuDeviceTest, FirstReportCountsAsPause) {
    ProbeDevice device;
    device.registerTimestamp(kStart);
    EXPECT_EQ(device.count(0), 1u);
    EXPECT_EQ(device.last(), kStart);
}

TEST(ZevozozuDeviceTest, ClassifiesIntervalsInWholeMicroseconds) {
    struct Case {
        TimeStamp::nanotime intervalNs;
        int expectedClass;  // -1: counted nowhere
    };
    // The rows sit on both sides of each limit: classes 1 to 4 end at 14000, 6000, 3000 and 1500
    // us. The remainder is cut off before the comparison, so 6000999 ns is 6000 us and class 2,
    // while 6001000 ns is 6001 us and class 1.
    const Case cases[] = {
        {14001000, 0}, {14000999, 1},  // 14000 us is the last interval of class 1
        {6001000, 1},  {6000999, 2},   {3001000, 2}, {3000000, 3},
        {1501000, 3},  {1500999, 4},   {1000, 4},    {999, -1},  // truncates to 0 us
        {0, -1},       {-5000000, -1}, {-999, -1},
    };
    for (const Case& c : cases) {
        ProbeDevice device;
        device.registerTimestamp(kStart);
        device.registerTimestamp(kStart + c.intervalNs);
        for (int cls = 0; cls < 5; ++cls) {
            // The report at kStart has already put one pause in class 0, so an interval of 14001
            // us makes two there. An expectedClass of -1 matches no class and leaves only that
            // pause.
            const std::uint64_t expected = (cls == c.expectedClass) + (cls == 0);
            EXPECT_EQ(device.count(cls), expected)
                << "interval " << c.intervalNs << " ns, class " << cls;
        }
        // The previous time follows every report, counted or not.
        EXPECT_EQ(device.last(), kStart + c.intervalNs);
    }
}

TEST(ZevozozuDeviceTest, RepeatedTimestampAddsNothing) {
    ProbeDevice device;
    device.registerTimestamp(kStart);
    device.registerTimestamp(kStart);
    device.registerTimestamp(kStart);
    EXPECT_EQ(device.count(0), 1u);
    for (int cls = 1; cls < 5; ++cls) EXPECT_EQ(device.count(cls), 0u);
}

TEST(ZevozozuDeviceTest, DifferencesBeyondSixtyFourBitsAreDefined) {
    ProbeDevice device;
    // 0 - undef does not fit in 64 bits: the new time is earlier, counted nowhere.
    device.registerTimestamp(TimeStamp::undef);
    for (int cls = 0; cls < 5; ++cls) EXPECT_EQ(device.count(cls), 0u);
    EXPECT_EQ(device.last(), TimeStamp::undef);
    // max - undef does not fit either: the new time is later, a pause.
    device.registerTimestamp(TimeStamp::max);
    // This is 1 and not 2, because the first report was counted nowhere.
    EXPECT_EQ(device.count(0), 1u);
    for (int cls = 1; cls < 5; ++cls) EXPECT_EQ(device.count(cls), 0u);
}

TEST(ZevozozuDeviceTest, EstimatesRateFromHistogram) {
    struct Run {
        int reports;
        TimeStamp::nanotime intervalUs;
    };
    struct Case {
        const char* name;
        std::vector<Run> runs;
        double expected;
    };
    // Shares are taken of the intervals in classes 1 to 4, and a faster class beats the 8 ms one
    // once it passes its threshold: 20 of 100 at 1 ms is 0.2, above 0.1, so the result is 1000
    // despite 80 at 8 ms. In the last row the shares of 50 are 0.1, 0.2, 0.3 and 0.4, and none
    // passes.
    const std::vector<Case> cases = {
        {"30 at 8 ms", {{30, 8000}}, 125.0},
        {"20 at 1 ms, 80 at 8 ms", {{20, 1000}, {80, 8000}}, 1000.0},
        {"24 counted intervals are too few", {{24, 8000}}, -1.0},
        {"25 counted intervals suffice", {{25, 8000}}, 125.0},
        {"pauses are not counted", {{24, 8000}, {50, 20000}}, -1.0},
        {"30 at 4 ms", {{30, 4000}}, 250.0},
        {"30 at 2 ms", {{30, 2000}}, 500.0},
        {"30 at 1 ms", {{30, 1000}}, 1000.0},
        // Shares exactly at a threshold do not pass it (strict comparisons).
        {"1 ms share exactly 0.1", {{5, 1000}, {45, 8000}}, 125.0},
        {"1 ms share 0.12", {{6, 1000}, {44, 8000}}, 1000.0},
        {"2 ms share exactly 0.2", {{10, 2000}, {40, 8000}}, 125.0},
        {"2 ms share 0.22", {{11, 2000}, {39, 8000}}, 500.0},
        {"4 ms share 0.32", {{16, 4000}, {34, 8000}}, 250.0},
        {"every share exactly at its threshold",
         {{5, 1000}, {10, 2000}, {15, 4000}, {20, 8000}},
         -1.0},
    };
    for (const Case& c : cases) {
        ProbeDevice device;
        TimeStamp::nanotime t = kStart;
        // This report adds only a pause, so a run of 24 reports gives exactly 24 counted
        // intervals.
        device.registerTimestamp(t);
        for (const Run& run : c.runs) {
            for (int i = 0; i < run.reports; ++i) {
                t += run.intervalUs * TimeStamp::one_microsecond;
                device.registerTimestamp(t);
            }
        }
        EXPECT_EQ(device.estimatedUpdateFrequency(), c.expected) << c.name;
    }
}

TEST(ZevozozuDeviceTest, HistogramCanBeReadWhileReportsArrive) {
    ProbeDevice device;
    std::atomic<bool> done(false);
    std::thread reports([&] {
        TimeStamp::nanotime t = kStart;
        device.registerTimestamp(t);
        for (int i = 0; i < 20000; ++i) {
            t += TimeStamp::one_millisecond;
            device.registerTimestamp(t);
        }
        done = true;
    });
    std::uint64_t seen = 0;
    bool estimateChangedOnlyToRate = true;
    // While the other thread reports, the count may only grow, and the estimate may only be -1,
    // before 25 intervals are counted, or 1000. The loop may not run at all if the reports finish
    // first; the checks after the join hold either way.
    while (!done) {
        const std::uint64_t now = device.count(4);
        EXPECT_GE(now, seen);
        seen = now;
        const double estimate = device.estimatedUpdateFrequency();
        if (estimate != -1.0 && estimate != 1000.0) estimateChangedOnlyToRate = false;
    }
    reports.join();
    EXPECT_TRUE(estimateChangedOnlyToRate);
    EXPECT_EQ(device.count(4), 20000u);
    EXPECT_EQ(device.estimatedUpdateFrequency(), 1000.0);
}

TEST(ZevozozuDeviceTest, BaseDescribesUnknownDevice) {
    DummyZevozozuDevice device(URI("dummy:"));
    EXPECT_TRUE(device.isActive());
    EXPECT_EQ(device.getVendorID(), 0);
    EXPECT_EQ(device.getProductID(), 0);
    EXPECT_EQ(device.getVendor(), "???");
    EXPECT_EQ(device.getProduct(), "???");
}

TEST(ZevozozuDeviceTest, CreateMakesDummyFromItsUri) {
    ScopedEnvironment env("ZEVOZOZU_DEVICE", "dummy:?cpi=1000");
    std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create("dummy:?cpi=500&hz=250"));
    ASSERT_NE(dynamic_cast<DummyZevozozuDevice*>(device.get()), nullptr);
    // A text that names a device is used as it is, whatever the environment says.
    EXPECT_EQ(device->getResolution(), 500.0);
    EXPECT_EQ(device->getUpdateFrequency(), 250.0);
}

TEST(ZevozozuDeviceTest, EnvironmentReplacesEmptyAndDefaultTexts) {
    ScopedEnvironment env("ZEVOZOZU_DEVICE", "dummy:?cpi=1000");
    // The scheme alone decides, and the query of the replaced text is dropped: "default:?cpi=5"
    // gives 1000, not 5.
    for (const char* text : {"", "default:", "x-default:?a=1", "default:?cpi=5"}) {
        std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create(text));
        EXPECT_EQ(device->getResolution(), 1000.0) << "text '" << text << "'";
    }
    // A null pointer is treated like the empty text.
    std::unique_ptr<ZevozozuDevice> fromNull(ZevozozuDevice::create(static_cast<const char*>(nullptr)));
    EXPECT_EQ(fromNull->getResolution(), 1000.0);
    // The error names the text after the replacement.
    ScopedEnvironment bogus("ZEVOZOZU_DEVICE", "bogus:?cpi=1");
    EXPECT_EQ(errorOf("default:"), "Unsupported zevozozu device: \"bogus:?cpi=1\"");
}

TEST(ZevozozuDeviceTest, UnsupportedSchemesThrowWithTheText) {
    ScopedEnvironment env("ZEVOZOZU_DEVICE", nullptr);
    // Schemes are compared with regard to case, so "Dummy:" fails, and "dummy" without its colon
    // names no scheme.
    for (const char* text : {"Dummy:", "mouse:?cpi=800", "dummy", "ANY:", "Input:/dev/input/event5"}) {
        EXPECT_EQ(errorOf(text), std::string("Unsupported zevozozu device: \"") + text + "\"");
    }
}

TEST(ZevozozuDeviceTest, IdleSleepsForTheGivenTime) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    ZevozozuDevice::idle(20);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
    // Zero and negative durations return at once (no wrap into a long sleep).
    const Clock::time_point again = Clock::now();
    ZevozozuDevice::idle(0);
    ZevozozuDevice::idle(-1000000);
    // The bound is wide to allow for a busy machine, yet still catches a wrap: -1000000 ms taken
    // as an unsigned 32-bit number would sleep for about 49 days.
    EXPECT_LT(Clock::now() - again, std::chrono::seconds(10));
}
