// Lifetimes across threads on the machine emulated by umockdev: removing a
// device while its callback runs, destroying system devices from callbacks
// and from other threads while reports flow, unplugging and plugging again,
// and the grab that seizing devices share.

#include <gtest/gtest.h>
#include <linux/input.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "linuxInputFixture.h"
#include "linuxSyscallSpy.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/ZevozozuDeviceManager.h"

namespace travik {
namespace test {
namespace {

using emulation::GrabRequest;
using emulation::linuxSyscallSpy;

// The mouse of these tests: a USB mouse read through its event node; and a device read as
// PS/2 packets beside it.
const linuxFixture& mouse() {
    return fixtures().first(linuxFixtureQuery().require("bus", "usb").require("format", "evdev"));
}
const linuxFixture& packetDevice() {
    return fixtures().first(linuxFixtureQuery().require("format", "ps2").exclude("kind", "merged"));
}

// A callback that stops inside until the test lets it go.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    std::atomic<bool> left{false};
    void pass() {
        entered = true;
        waitUntil([this] { return open.load(); });
        left = true;
    }
};

// A device whose callback destroys it at its first report.
struct SelfDestroying {
    std::atomic<ZevozozuDevice*> device{nullptr};
    std::atomic<bool> done{false};
    static void callback(void* context, TimeStamp::nanotime, int, int, int) {
        SelfDestroying* self = static_cast<SelfDestroying*>(context);
        ZevozozuDevice* mine = self->device.exchange(nullptr);
        if (!mine) return;
        delete mine;
        self->done = true;  // the last access to self
    }
};

class linuxDeviceLifetimeTest : public LinuxInputTest {};

TEST_F(linuxDeviceLifetimeTest, TheReadersCleanUpLineGoesToTheErrorStream) {
    plugAndWait(mouse());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The line comes before the manager forgets the device, so it is written once this returns.
    unplugAndWait(mouse());
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("Called clean-up handler\n"), std::string::npos) << err;
}

TEST_F(linuxDeviceLifetimeTest, UnpluggingWhileTheCallbackRunsWaitsForItWithoutDeadlock) {
    plugAndWait(mouse());
    ReportLog log;
    Gate gate;
    log.onReport = [&](const Report&) { gate.pass(); };
    const DevicePtr device = make(mouse().uri());
    device->setZevozozuCallback(ReportLog::callback, &log);
    testbed().write(mouse().node(), evdevBytes({relX(1), kSyn}));
    ASSERT_TRUE(waitUntil([&] { return gate.entered.load(); }));

    testbed().unplug(mouse());
    // The removal waits for the callback; the manager stays usable meanwhile.
    EXPECT_EQ(ZevozozuDeviceManager::get()->getDescriptorCount(), 1u);
    const DevicePtr other = make("any:");
    EXPECT_TRUE(other->isActive());
    gate.open = true;

    ASSERT_TRUE(Attached::waitFor(mouse().uri(), false));
    EXPECT_TRUE(waitUntil([&] { return !device->isActive() && !other->isActive(); }));
    EXPECT_EQ(log.reports().size(), 1u);
    // The event thread goes on: a device plugged in again is registered afresh
    // and read by a new reader.
    plugAndWait(mouse());
    ASSERT_TRUE(waitUntil([&] { return device->isActive(); }));
    testbed().write(mouse().node(), evdevBytes({relX(2), kSyn}));
    ASSERT_TRUE(log.waitForCount(2));
    EXPECT_EQ(log.reports()[1].dx, 2);
}

TEST_F(linuxDeviceLifetimeTest, ACallbackMayDestroyItsOwnDevice) {
    plugAndWait(mouse());
    ReportLog doomedLog;
    ReportLog survivorLog;
    ZevozozuDevice* doomed = ZevozozuDevice::create(mouse().uri());
    doomedLog.onReport = [&](const Report&) {
        delete doomed;
        doomed = nullptr;
    };
    doomed->setZevozozuCallback(ReportLog::callback, &doomedLog);
    const DevicePtr survivor = make(mouse().uri());
    survivor->setZevozozuCallback(ReportLog::callback, &survivorLog);
    // Two frames of one batch: the first destroys the first device, which
    // gets no second call; the second device bound to the node gets both.
    testbed().write(mouse().node(), evdevBytes({relX(1), kSyn, relX(2), kSyn}));
    ASSERT_TRUE(survivorLog.waitForCount(2));
    EXPECT_EQ(doomedLog.reports().size(), 1u);
    EXPECT_EQ(doomed, nullptr);
    testbed().write(mouse().node(), evdevBytes({relX(3), kSyn}));
    ASSERT_TRUE(survivorLog.waitForCount(3));
    EXPECT_EQ(doomedLog.reports().size(), 1u);
}

TEST_F(linuxDeviceLifetimeTest, DestroyingADeviceWaitsUntilItsCallbackReturns) {
    plugAndWait(mouse());
    ReportLog log;
    Gate gate;
    log.onReport = [&](const Report&) { gate.pass(); };
    ZevozozuDevice* device = ZevozozuDevice::create(mouse().uri());
    device->setZevozozuCallback(ReportLog::callback, &log);
    testbed().write(mouse().node(), evdevBytes({relX(1), kSyn}));
    ASSERT_TRUE(waitUntil([&] { return gate.entered.load(); }));

    std::atomic<bool> destroyed{false};
    std::atomic<bool> callbackDoneAtReturn{false};
    std::thread application([&] {
        delete device;
        callbackDoneAtReturn = gate.left.load();
        destroyed = true;
    });
    // While the callback runs, the destructor does not return.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(destroyed.load());
    gate.open = true;
    application.join();
    EXPECT_TRUE(callbackDoneAtReturn.load()) << "the destructor returned before the callback";
    // Nothing more reaches the destroyed device's callback.
    ReportLog witnessLog;  // outlives the device it serves
    const DevicePtr witness = make(mouse().uri());
    witness->setZevozozuCallback(ReportLog::callback, &witnessLog);
    testbed().write(mouse().node(), evdevBytes({relX(2), kSyn}));
    ASSERT_TRUE(witnessLog.waitForCount(1));
    EXPECT_EQ(log.reports().size(), 1u);
}

TEST_F(linuxDeviceLifetimeTest, DevicesComeAndGoWhileReportsFlow) {
    plugAndWait(mouse());
    plugAndWait(packetDevice());
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    // The hardware side: both nodes report without pause.
    std::thread hardware([&] {
        while (!stop) {
            testbed().write(mouse().node(), evdevBytes({relX(1), kSyn}));
            testbed().write(packetDevice().node(), {0x08, 1, 0});
            ++written;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Applications create devices, set and replace callbacks and destroy
    // them, while callbacks destroy devices of their own.
    auto churn = [&](const char* uri) {
        for (int i = 0; i < 150; ++i) {
            ReportLog log;
            SelfDestroying own;
            own.device = ZevozozuDevice::create(uri);
            own.device.load()->setZevozozuCallback(SelfDestroying::callback, &own);
            DevicePtr device = make(uri);
            device->setZevozozuCallback(ReportLog::callback, &log);
            device->setZevozozuCallback(ReportLog::callback, &log);
            if (i % 10 == 0) log.waitForCount(1);
            // Once this returns, log is never touched again.
            device.reset();
            // Whoever takes the device destroys it; when the callback took it,
            // it is still running: wait for its last step.
            ZevozozuDevice* mine = own.device.exchange(nullptr);
            if (mine) delete mine;
            else waitUntil([&] { return own.done.load(); });
        }
    };
    const std::string packetUri = packetDevice().uri();
    std::thread first(churn, "any:");
    std::thread second(churn, packetUri.c_str());
    first.join();
    second.join();
    stop = true;
    hardware.join();
    EXPECT_GT(written.load(), 0);
    // Still in working order.
    ReportLog log;
    const DevicePtr device = make(mouse().uri());
    device->setZevozozuCallback(ReportLog::callback, &log);
    testbed().write(mouse().node(), evdevBytes({relX(7), kSyn}));
    ASSERT_TRUE(waitUntil([&] {
        for (const Report& report : log.reports()) {
            if (report.dx == 7) return true;
        }
        return false;
    }));
}

class linuxSeizeTest : public LinuxInputTest {
protected:
    void SetUp() override {
        LinuxInputTest::SetUp();
        linuxSyscallSpy::clearGrabRequests();
    }
    static std::vector<long> grabValues() {
        std::vector<long> values;
        for (const GrabRequest& request : linuxSyscallSpy::grabRequests())
            values.push_back(request.value);
        return values;
    }
};

TEST_F(linuxSeizeTest, SeizingDevicesShareOneGrab) {
    plugAndWait(mouse());
    DevicePtr first = make(mouse().uri() + "?seize=1");
    DevicePtr second = make("any:?seize");
    DevicePtr bystander = make(mouse().uri());  // not seizing
    ASSERT_TRUE(second->isActive());
    EXPECT_EQ(grabValues(), std::vector<long>({1})) << "grabbed once, by the first";

    bystander.reset();  // two seizing devices count: no release
    first.reset();
    EXPECT_EQ(grabValues(), std::vector<long>({1}));
    second.reset();  // the last one releases
    EXPECT_EQ(grabValues(), std::vector<long>({1, 0}));
    // All requests went to one descriptor.
    const std::vector<GrabRequest> requests = linuxSyscallSpy::grabRequests();
    EXPECT_EQ(requests[0].fd, requests[1].fd);
}

TEST_F(linuxSeizeTest, UnpluggingReleasesAndReBindingGrabsAgain) {
    plugAndWait(mouse());
    const DevicePtr seizing = make("any:?seize=1");
    ASSERT_TRUE(seizing->isActive());
    unplugAndWait(mouse());
    ASSERT_TRUE(waitUntil([&] { return !seizing->isActive(); }));
    EXPECT_EQ(grabValues(), std::vector<long>({1, 0})) << "released with the lost device";
    plugAndWait(mouse());
    ASSERT_TRUE(waitUntil([&] { return seizing->isActive(); }));
    EXPECT_EQ(grabValues(), std::vector<long>({1, 0, 1})) << "the new node is grabbed";
}

}  // namespace
}  // namespace test
}  // namespace travik
