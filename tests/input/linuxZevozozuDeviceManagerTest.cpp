// The device manager on the Linux machine emulated by umockdev: discovery of
// the fixtures, listeners, matching of specific and "any" system devices and
// re-matching when devices come and go, and the URI helpers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "linuxTestbed.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/ZevozozuDeviceManager.h"
#include "travik/input/linuxZevozozuDeviceManager.h"

namespace travik {
namespace test {
namespace {

ZevozozuDeviceManager* manager() { return ZevozozuDeviceManager::get(); }

// Each fixture and what the manager makes of it.
struct Discovered {
    const char* fixture;
    const char* uri;
    const char* vendor;
    const char* product;
    int vendorID;
    int productID;
};

const Discovered kDiscovered[] = {
    // A USB mouse: the event node beside its mouse node, the USB device's names.
    {"usb-mouse", "input:/dev/input/event5", "Maker", "Mouse", 0x1234, 0xab},
    {"usb-mouse-high-speed", "input:/dev/input/event7", "Maker", "Fast Mouse", 0x1234, 0xcd},
    // A touchpad (absolute axes, no USB): its mouse node, the kernel's name.
    {"ps2-touchpad", "input:/dev/input/mouse8", "???", "Emulated PS/2 TouchPad", 2, 7},
    // A PS/2 mouse reporting relative motion: its event node.
    {"ps2-mouse", "input:/dev/input/event9", "???", "Emulated PS/2 Mouse", 2, 1},
    {"mice", "input:/dev/input/mice", "Virtual", "Mice", 0, 0},
};

class linuxZevozozuDeviceManagerTest : public LinuxInputTest {};

TEST_F(linuxZevozozuDeviceManagerTest, EachFixtureIsDescribedByItsNodeAndNames) {
    for (const Discovered& expected : kDiscovered) {
        plugAndWait(expected.fixture, expected.uri);
        bool found = false;
        for (const ZevozozuDeviceDescriptor& descriptor : manager()->getDescriptors()) {
            if (descriptor.uri.asString() != expected.uri) continue;
            found = true;
            EXPECT_EQ(descriptor.vendor, expected.vendor) << expected.fixture;
            EXPECT_EQ(descriptor.product, expected.product) << expected.fixture;
            EXPECT_EQ(descriptor.vendorID, expected.vendorID) << expected.fixture;
            EXPECT_EQ(descriptor.productID, expected.productID) << expected.fixture;
            // Nothing but scheme and path.
            EXPECT_TRUE(descriptor.uri.host.empty() && descriptor.uri.query.empty())
                << expected.fixture;
        }
        EXPECT_TRUE(found) << expected.fixture;
    }
    // One descriptor per device, in the order of the URI texts, and the
    // count the bindings read agrees.
    const std::vector<std::string> expectedOrder = {
        "input:/dev/input/event5", "input:/dev/input/event7", "input:/dev/input/event9",
        "input:/dev/input/mice", "input:/dev/input/mouse8"};
    EXPECT_EQ(attachedURIs(), expectedOrder);
    EXPECT_EQ(manager()->getDescriptorCount(), expectedOrder.size());
}

TEST_F(linuxZevozozuDeviceManagerTest, ListenersHearArrivalsAndRemovalsAfterTheyRegister) {
    plugAndWait("mice", "input:/dev/input/mice");
    NoticeLog log;
    // Registered twice: one pair, told once.
    manager()->addDeviceUpdateCallback(NoticeLog::callback, &log);
    manager()->addDeviceUpdateCallback(NoticeLog::callback, &log);
    // A pair never added: nothing changes.
    NoticeLog other;
    manager()->removeDeviceUpdateCallback(NoticeLog::callback, &other);

    plugAndWait("usb-mouse", "input:/dev/input/event5");
    ASSERT_TRUE(log.waitFor("input:/dev/input/event5", true));
    unplugAndWait("usb-mouse", "input:/dev/input/event5");
    ASSERT_TRUE(log.waitFor("input:/dev/input/event5", false));
    manager()->removeDeviceUpdateCallback(NoticeLog::callback, &log);
    unplugAndWait("mice", "input:/dev/input/mice");

    // The device attached before registration is not told, the mouse node of
    // the USB mouse never appears, and nothing is told after removal.
    const std::vector<Notice> notices = log.notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].uri, "input:/dev/input/event5");
    EXPECT_TRUE(notices[0].wasAdded);
    EXPECT_EQ(notices[0].product, "Mouse");
    EXPECT_EQ(notices[1].uri, "input:/dev/input/event5");
    EXPECT_FALSE(notices[1].wasAdded);
}

TEST_F(linuxZevozozuDeviceManagerTest, ListenersMayCreateDevicesAndRemoveThemselves) {
    // On arrival a listener creates a system device for the new descriptor:
    // it is bound at once. On removal the bound device is still active.
    struct Listener {
        NoticeLog log;
        DevicePtr created;
        bool activeAtArrival = false;
        bool activeAtRemoval = false;
    } listener;
    listener.log.onNotice = [&](const Notice& notice) {
        if (notice.wasAdded) {
            listener.created = make(notice.uri);
            listener.activeAtArrival = listener.created->isActive();
        } else {
            listener.activeAtRemoval = listener.created->isActive();
            // Removing itself from inside its own call returns at once.
            manager()->removeDeviceUpdateCallback(NoticeLog::callback, &listener.log);
        }
    };
    manager()->addDeviceUpdateCallback(NoticeLog::callback, &listener.log);
    plugAndWait("usb-mouse", "input:/dev/input/event5");
    ASSERT_TRUE(listener.log.waitFor("input:/dev/input/event5", true));
    unplugAndWait("usb-mouse", "input:/dev/input/event5");
    ASSERT_TRUE(listener.log.waitFor("input:/dev/input/event5", false));
    EXPECT_TRUE(listener.activeAtArrival);
    EXPECT_TRUE(listener.activeAtRemoval);
    EXPECT_TRUE(waitUntil([&] { return !listener.created->isActive(); }));

    // It removed itself: the next arrival is not told.
    plugAndWait("usb-mouse", "input:/dev/input/event5");
    EXPECT_TRUE(waitUntil([&] { return listener.created->isActive(); }))
        << "the specific device binds again";
    EXPECT_EQ(listener.log.count("input:/dev/input/event5", true), 1u);
}

TEST_F(linuxZevozozuDeviceManagerTest, SpecificDeviceWaitsForItsNode) {
    const DevicePtr device = make("input:/dev/input/event5?cpi=800");
    const DevicePtr twin = make("input:/dev/input/event5");
    EXPECT_FALSE(device->isActive());
    EXPECT_EQ(device->getVendorID(), 0);
    EXPECT_EQ(device->getProduct(), "");

    for (int round = 0; round < 2; ++round) {
        // Another device does not fit a specific one.
        plugAndWait("usb-mouse-high-speed", "input:/dev/input/event7");
        EXPECT_FALSE(device->isActive());
        plugAndWait("usb-mouse", "input:/dev/input/event5");
        ASSERT_TRUE(waitUntil([&] { return device->isActive() && twin->isActive(); }))
            << "round " << round;
        EXPECT_EQ(device->getVendor(), "Maker");
        EXPECT_EQ(device->getProduct(), "Mouse");
        EXPECT_EQ(device->getVendorID(), 0x1234);
        EXPECT_EQ(device->getProductID(), 0xab);

        unplugAndWait("usb-mouse", "input:/dev/input/event5");
        // Both go back to waiting, keeping the last identity.
        EXPECT_TRUE(waitUntil([&] { return !device->isActive() && !twin->isActive(); }));
        EXPECT_EQ(device->getProduct(), "Mouse");
        unplugAndWait("usb-mouse-high-speed", "input:/dev/input/event7");
    }
}

TEST_F(linuxZevozozuDeviceManagerTest, AnyDeviceFollowsTheFirstAttachedDeviceInTextOrder) {
    const DevicePtr any = make("any:");
    EXPECT_FALSE(any->isActive());
    EXPECT_EQ(any->getURI().asString(), "any:");

    plugAndWait("usb-mouse", "input:/dev/input/event5");
    ASSERT_TRUE(waitUntil([&] { return any->isActive(); }));
    EXPECT_EQ(any->getURI().asString(), "input:/dev/input/event5");

    // A device whose URI sorts first does not take a bound device away...
    plugAndWait("usb-mouse-other-vendor", "input:/dev/input/event10");
    EXPECT_EQ(any->getURI().asString(), "input:/dev/input/event5");
    EXPECT_EQ(manager()->anyToSpecific(URI("any:")).asString(), "input:/dev/input/event10")
        << "event10 sorts before event5";

    // ...but when the bound one leaves, the device moves on at once.
    unplugAndWait("usb-mouse", "input:/dev/input/event5");
    ASSERT_TRUE(waitUntil([&] { return any->getURI().asString() == "input:/dev/input/event10"; }));
    EXPECT_TRUE(any->isActive());
    EXPECT_EQ(any->getVendor(), "Other");
    EXPECT_EQ(any->getVendorID(), 0x5678);

    unplugAndWait("usb-mouse-other-vendor", "input:/dev/input/event10");
    ASSERT_TRUE(waitUntil([&] { return !any->isActive(); }));
    EXPECT_EQ(any->getURI().asString(), "any:");

    // Unplugged and plugged again: the same "any" device follows.
    plugAndWait("usb-mouse", "input:/dev/input/event5");
    ASSERT_TRUE(waitUntil([&] { return any->isActive(); }));
    EXPECT_EQ(any->getURI().asString(), "input:/dev/input/event5");
}

TEST_F(linuxZevozozuDeviceManagerTest, VendorAndProductSelectTheDevice) {
    plugAndWait("usb-mouse", "input:/dev/input/event5");                // 1234:00ab
    plugAndWait("usb-mouse-high-speed", "input:/dev/input/event7");     // 1234:00cd
    plugAndWait("usb-mouse-other-vendor", "input:/dev/input/event10");  // 5678:00ab
    struct Case {
        const char* uri;
        const char* boundTo;  // null: stays unbound
    };
    const Case cases[] = {
        {"any:?vendor=0x5678", "input:/dev/input/event10"},
        {"any:?vendor=4660", "input:/dev/input/event5"},  // 0x1234 in decimal
        {"any:?vendor=0x1234&product=0xcd", "input:/dev/input/event7"},
        {"any:?product=0xab", "input:/dev/input/event10"},  // both fit: text order
        {"any:?product=0xcd", "input:/dev/input/event7"},
        {"any:?vendor=-1", "input:/dev/input/event10"},  // -1 counts as absent
        {"any:?vendor=0x5678&product=0xcd", nullptr},
        {"any:?vendor=0x9999", nullptr},
    };
    for (const Case& c : cases) {
        const DevicePtr device = make(c.uri);
        if (c.boundTo) {
            EXPECT_TRUE(device->isActive()) << c.uri;
            EXPECT_EQ(device->getURI().asString(), c.boundTo) << c.uri;
        } else {
            EXPECT_FALSE(device->isActive()) << c.uri;
            EXPECT_EQ(device->getURI().asString(), manager()->generalizeAny(URI(c.uri)).asString())
                << c.uri;
        }
    }
}

TEST_F(linuxZevozozuDeviceManagerTest, UriHelpers) {
    ZevozozuDeviceManager* m = manager();
    EXPECT_EQ(
        m->generalizeAny(URI("any:?vendor=0x1234&product=0xab&cpi=800&debugLevel=2")).asString(),
        "any:?vendor=4660&product=171");
    EXPECT_EQ(m->generalizeAny(URI("any:?debugLevel=1")).asString(), "any:");
    EXPECT_EQ(m->generalizeAny(URI("any://u:p@h/x?product=7#f")).asString(), "any://h/x?product=7");
    EXPECT_EQ(m->generalizeSpecific(URI("input://u@h/dev/input/event5?cpi=800#f")).asString(),
              "input://h/dev/input/event5");

    // Nothing attached: "any" URIs come back unchanged.
    EXPECT_EQ(m->anyToSpecific(URI("any:?vendor=4660")).asString(), "any:?vendor=4660");

    testing::internal::CaptureStderr();
    const URI other = m->anyToSpecific(URI("input:/dev/input/event5?cpi=1"));
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(other.asString(), "input:/dev/input/event5?cpi=1");
    EXPECT_EQ(message, "ZevozozuDeviceManager::anyToSpecific: URI scheme must be \"any\"\n");
}

TEST_F(linuxZevozozuDeviceManagerTest, TheSingleManagerIsCreatedOnceAcrossThreads) {
    std::vector<ZevozozuDeviceManager*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = ZevozozuDeviceManager::get(); });
    }
    for (std::thread& thread : threads) thread.join();
    for (ZevozozuDeviceManager* each : seen) EXPECT_EQ(each, manager());
    EXPECT_NE(dynamic_cast<linuxZevozozuDeviceManager*>(manager()), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace travik
