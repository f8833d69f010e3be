// What happens when the device manager starts: each scenario runs in a fresh
// child process (a gtest death test that must exit with 0), since the manager
// is created once per process and never destroyed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "linuxTestbed.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/ZevozozuDeviceManager.h"

namespace travik {
namespace test {
namespace {

// Ends the child: exit status 0 when none of its expectations failed. The
// manager's threads still run, so no static destructors.
[[noreturn]] void finish() {
    // The parent shows the child's stderr only: repeat the failures there.
    const ::testing::TestResult* result =
        ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed()) {
            std::cerr << part.file_name() << ":" << part.line_number() << ": " << part.summary()
                      << std::endl;
        }
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Runs scenario in a child process that starts without a manager (the child
// runs the binary again up to here: "threadsafe" death tests).
void inFreshProcess(void (*scenario)()) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((scenario(), finish()), ::testing::ExitedWithCode(0), "");
}

void devicesPresentAtStartAreFoundOnce() {
    Testbed& testbed = Testbed::get();
    testbed.load("usb-mouse");
    testbed.load("ps2-touchpad");
    testbed.load("mice");
    ZevozozuDeviceManager* manager = ZevozozuDeviceManager::get();
    EXPECT_TRUE(waitForAttached("input:/dev/input/event5"));
    EXPECT_TRUE(waitForAttached("input:/dev/input/mouse8"));
    EXPECT_TRUE(waitForAttached("input:/dev/input/mice"));
    testbed.unplug("mice");  // plugged again below, to mark a point in the uevents
    EXPECT_TRUE(waitForAttached("input:/dev/input/mice", false));

    NoticeLog log;
    manager->addDeviceUpdateCallback(NoticeLog::callback, &log);
    // Reported again, as the monitor reports a device that the enumeration
    // has already found: ignored.
    testbed.announce("usb-mouse", "add");
    // Not needed for the order (uevents are handled in turn, so once the
    // next arrival is told the duplicate was seen): the emulation's own path
    // handling is not safe for two threads at once, and the manager is busy
    // with the duplicate's udev look-ups for a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    testbed.plug("mice");
    EXPECT_TRUE(log.waitFor("input:/dev/input/mice", true));
    EXPECT_EQ(log.count("input:/dev/input/event5", true), 0u);

    // One record, one removal.
    testbed.unplug("usb-mouse");
    EXPECT_TRUE(log.waitFor("input:/dev/input/event5", false));
    EXPECT_TRUE(waitUntil([] { return attachedURIs().size() == 2; }));
    EXPECT_EQ(log.count("input:/dev/input/event5", false), 1u);
    EXPECT_EQ(attachedURIs(),
              std::vector<std::string>({"input:/dev/input/mice", "input:/dev/input/mouse8"}));
    manager->removeDeviceUpdateCallback(NoticeLog::callback, &log);
}

TEST(linuxStartupTest, DevicesPresentAtStartAreFoundOnce) {
    inFreshProcess(devicesPresentAtStartAreFoundOnce);
}

void firstCallsRaceForOneManager() {
    Testbed::get();
    std::vector<ZevozozuDeviceManager*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = ZevozozuDeviceManager::get(); });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_NE(seen[0], nullptr);
    for (ZevozozuDeviceManager* each : seen) EXPECT_EQ(each, seen[0]);
}

TEST(linuxStartupTest, FirstCallsRaceForOneManager) {
    inFreshProcess(firstCallsRaceForOneManager);
}

void theFirstDebugDeviceListsEveryDevice() {
    Testbed& testbed = Testbed::get();
    testbed.load("usb-mouse");
    testbed.load("mice");
    EXPECT_TRUE(waitForAttached("input:/dev/input/event5"));
    EXPECT_TRUE(waitForAttached("input:/dev/input/mice"));

    testing::internal::CaptureStderr();
    const DevicePtr first = make("any:?debugLevel=1");  // binds to event5, then lists
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "+ input:/dev/input/event5 [vend:0x1234, prod:0xab - Maker Mouse]\n"
              "  input:/dev/input/mice [vend:0x0, prod:0x0 - Virtual Mice]\n");

    testing::internal::CaptureStderr();
    const DevicePtr second = make("any:?debugLevel=1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "listed once only";

    // From now on arrivals and removals are listed as they happen.
    NoticeLog log;
    ZevozozuDeviceManager::get()->addDeviceUpdateCallback(NoticeLog::callback, &log);
    testing::internal::CaptureStderr();
    testbed.load("usb-mouse-other-vendor");
    EXPECT_TRUE(log.waitFor("input:/dev/input/event10", true));
    testbed.unplug("usb-mouse");
    EXPECT_TRUE(log.waitFor("input:/dev/input/event5", false));
    // The listing follows the listeners; the re-matching of the removal
    // runs last on the reader: wait until the devices moved on.
    EXPECT_TRUE(waitUntil([&] { return first->getURI().path == "/dev/input/event10"; }));
    const std::string listed = testing::internal::GetCapturedStderr();
    EXPECT_NE(listed.find("  input:/dev/input/event10 [vend:0x5678, prod:0xab - Other Mouse]\n"),
              std::string::npos)
        << listed;
    EXPECT_NE(listed.find("- input:/dev/input/event5 [vend:0x1234, prod:0xab - Maker Mouse]\n"),
              std::string::npos)
        << listed;

    // Above level 1 every mouse node found is described with its udev values.
    const DevicePtr verbose = make("any:?debugLevel=2");
    testing::internal::CaptureStderr();
    testbed.load("ps2-touchpad");
    EXPECT_TRUE(log.waitFor("input:/dev/input/mouse8", true));
    const std::string described = testing::internal::GetCapturedStderr();
    EXPECT_NE(described.find("\ndevpath: /devices/platform/i8042/serio1/input/input8/mouse8\n"
                             "  subsystem: input\n"
                             "  devtype: NULL\n"
                             "  syspath: /sys/devices/platform/i8042/serio1/input/input8/mouse8\n"
                             "  sysname: mouse8\n"
                             "  sysnum: 8\n"
                             "  devnode: /dev/input/mouse8\n"
                             "  driver: NULL\n\n"),
              std::string::npos)
        << described;
    ZevozozuDeviceManager::get()->removeDeviceUpdateCallback(NoticeLog::callback, &log);
}

TEST(linuxStartupTest, TheFirstDebugDeviceListsEveryDevice) {
    inFreshProcess(theFirstDebugDeviceListsEveryDevice);
}

}  // namespace
}  // namespace test
}  // namespace travik
