// What happens when the device manager starts: each scenario runs in a fresh
// child process (a gtest death test that must exit with 0), since the manager
// is created once per process and never destroyed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "linuxInputFixture.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/ZevozozuDeviceManager.h"

namespace travik {
namespace test {
namespace {

// Ends the child: exit status 0 when none of its expectations failed. The
// manager's threads still run, so no static destructors (and no exit handlers:
// the testbed's directory is removed here).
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
    linuxTestbed::removeSharedDirectory();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Runs scenario in a child process that starts without a manager (the child
// runs the binary again up to here: "threadsafe" death tests).
void inFreshProcess(void (*scenario)()) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((scenario(), finish()), ::testing::ExitedWithCode(0), "");
}

void devicesPresentAtStartAreFoundOnce() {
    // Every fixture is there at start; the first one is reported again, the last one is
    // unplugged and plugged again to mark a point in the uevents.
    linuxTestbed& testbed = linuxTestbed::shared();
    const std::vector<linuxFixture>& every = fixtures().all();
    ASSERT_GE(every.size(), 2u);
    const linuxFixture& repeated = every.front();
    const linuxFixture& marker = every.back();
    for (const linuxFixture& fixture : every) testbed.load(fixture);
    ZevozozuDeviceManager* manager = ZevozozuDeviceManager::get();
    for (const linuxFixture& fixture : every) EXPECT_TRUE(Attached::waitFor(fixture.uri()));
    testbed.unplug(marker);
    EXPECT_TRUE(Attached::waitFor(marker.uri(), false));

    NoticeLog log;
    manager->addDeviceUpdateCallback(NoticeLog::callback, &log);
    // Reported again, as the monitor reports a device that the enumeration
    // has already found: ignored.
    testbed.announce(repeated, "add");
    // Not needed for the order (uevents are handled in turn, so once the
    // next arrival is told the duplicate was seen): the emulation's own path
    // handling is not safe for two threads at once, and the manager is busy
    // with the duplicate's udev look-ups for a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    testbed.plug(marker);
    EXPECT_TRUE(log.waitFor(marker.uri(), true));
    EXPECT_EQ(log.count(repeated.uri(), true), 0u);

    // One record, one removal.
    testbed.unplug(repeated);
    EXPECT_TRUE(log.waitFor(repeated.uri(), false));
    EXPECT_TRUE(waitUntil([&] { return Attached::uris().size() == every.size() - 1; }));
    EXPECT_EQ(log.count(repeated.uri(), false), 1u);
    std::vector<std::string> rest;
    for (const linuxFixture& fixture : every)
        if (&fixture != &repeated) rest.push_back(fixture.uri());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(Attached::uris(), rest);
    manager->removeDeviceUpdateCallback(NoticeLog::callback, &log);
}

TEST(linuxStartupTest, DevicesPresentAtStartAreFoundOnce) {
    inFreshProcess(devicesPresentAtStartAreFoundOnce);
}

void firstCallsRaceForOneManager() {
    linuxTestbed::shared();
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

// How a debug listing shows a device: "[vend:0x1234, prod:0xab - Maker Mouse]".
std::string listed(const linuxFixture& fixture) {
    char ids[64];
    std::snprintf(ids, sizeof(ids), " [vend:0x%lx, prod:0x%lx - ", fixture.number("vendorID"),
                  fixture.number("productID"));
    return fixture.uri() + ids + fixture.fact("vendor") + " " + fixture.fact("product") + "]\n";
}

void theFirstDebugDeviceListsEveryDevice() {
    // At start a USB mouse and the merged node (the mouse sorting first); then another USB
    // mouse arrives and the first one leaves; then a mouse node read as PS/2 packets arrives.
    const linuxFixtureQuery usbMice = linuxFixtureQuery().require("bus", "usb");
    const linuxFixture& mouse = fixtures().first(usbMice);
    const linuxFixture& merged = fixtures().first(linuxFixtureQuery().require("kind", "merged"));
    const linuxFixture& arriving = fixtures().first(linuxFixtureQuery(usbMice).besides(mouse));
    const linuxFixture& packets = fixtures().first(
        linuxFixtureQuery().require("format", "ps2").exclude("kind", "merged"));
    ASSERT_LT(mouse.uri(), merged.uri());
    linuxTestbed& testbed = linuxTestbed::shared();
    testbed.load(mouse);
    testbed.load(merged);
    EXPECT_TRUE(Attached::waitFor(mouse.uri()));
    EXPECT_TRUE(Attached::waitFor(merged.uri()));

    testing::internal::CaptureStderr();
    const DevicePtr first = make("any:?debugLevel=1");  // binds to the mouse, then lists
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "+ " + listed(mouse) + "  " + listed(merged));

    testing::internal::CaptureStderr();
    const DevicePtr second = make("any:?debugLevel=1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "listed once only";

    // From now on arrivals and removals are listed as they happen.
    NoticeLog log;
    ZevozozuDeviceManager::get()->addDeviceUpdateCallback(NoticeLog::callback, &log);
    testing::internal::CaptureStderr();
    testbed.load(arriving);
    EXPECT_TRUE(log.waitFor(arriving.uri(), true));
    testbed.unplug(mouse);
    EXPECT_TRUE(log.waitFor(mouse.uri(), false));
    // The listing follows the listeners; the re-matching of the removal
    // runs last on the reader: wait until the devices moved on.
    const linuxFixture& next = arriving.uri() < merged.uri() ? arriving : merged;
    EXPECT_TRUE(waitUntil([&] { return first->getURI().path == next.node(); }));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("  " + listed(arriving)), std::string::npos) << said;
    EXPECT_NE(said.find("- " + listed(mouse)), std::string::npos) << said;

    // Above level 1 every mouse node found is described with its udev values.
    const DevicePtr verbose = make("any:?debugLevel=2");
    testing::internal::CaptureStderr();
    testbed.load(packets);
    EXPECT_TRUE(log.waitFor(packets.uri(), true));
    const std::string described = testing::internal::GetCapturedStderr();
    const std::string syspath = packets.syspathOf(packets.node());
    const std::string sysname = syspath.substr(syspath.rfind('/') + 1);
    const std::string sysnum = sysname.substr(sysname.find_first_of("0123456789"));
    EXPECT_NE(described.find("\ndevpath: " + syspath.substr(4) + "\n" +
                             "  subsystem: input\n"
                             "  devtype: NULL\n"
                             "  syspath: " + syspath + "\n" +
                             "  sysname: " + sysname + "\n" +
                             "  sysnum: " + sysnum + "\n" +
                             "  devnode: " + packets.node() + "\n" +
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
