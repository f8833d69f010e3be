// The device manager on the Linux machine emulated by umockdev: discovery of
// the fixtures, listeners, matching of specific and "any" system devices and
// re-matching when devices come and go, and the URI helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "linuxInputFixture.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/ZevozozuDeviceManager.h"
#include "travik/input/linuxZevozozuDeviceManager.h"

namespace travik {
namespace test {
namespace {

ZevozozuDeviceManager* manager() { return ZevozozuDeviceManager::get(); }

// The URI texts of fixtures in the order of their bytes, as the manager lists them.
std::vector<std::string> sortedUris(const std::vector<const linuxFixture*>& chosen) {
    std::vector<std::string> uris;
    for (const linuxFixture* fixture : chosen) uris.push_back(fixture->uri());
    std::sort(uris.begin(), uris.end());
    return uris;
}

// USB mice, read through their event nodes.
const linuxFixtureQuery kUsbMice =
    linuxFixtureQuery().require("kind", "mouse").require("bus", "usb").require("format", "evdev");

class linuxZevozozuDeviceManagerTest : public LinuxInputTest {};
class linuxDiscoveryTest : public LinuxFixtureTest {};

// A USB mouse: the event node beside its mouse node, the USB device's names. A touchpad
// (absolute axes, no USB): its mouse node, the kernel's name. A PS/2 mouse reporting relative
// motion: its event node. The merged node: the library's names.
TEST_P(linuxDiscoveryTest, EachFixtureIsDescribedByItsNodeAndNames) {
    plugAndWait(fixture());
    bool found = false;
    for (const ZevozozuDeviceDescriptor& descriptor : manager()->getDescriptors()) {
        if (descriptor.uri.asString() != fixture().uri()) continue;
        found = true;
        EXPECT_EQ(descriptor.vendor, fixture().fact("vendor"));
        EXPECT_EQ(descriptor.product, fixture().fact("product"));
        EXPECT_EQ(descriptor.vendorID, fixture().number("vendorID"));
        EXPECT_EQ(descriptor.productID, fixture().number("productID"));
        // Nothing but scheme and path.
        EXPECT_TRUE(descriptor.uri.host.empty() && descriptor.uri.query.empty());
    }
    EXPECT_TRUE(found);
    // One descriptor per device: the mouse node beside an event node is not listed.
    EXPECT_EQ(Attached::uris(), std::vector<std::string>({fixture().uri()}));
}

INSTANTIATE_TEST_SUITE_P(Every, linuxDiscoveryTest,
                         ::testing::ValuesIn(fixtureParams(linuxFixtureQuery())));

TEST_F(linuxZevozozuDeviceManagerTest, EveryFixtureIsListedOnceInTheOrderOfTheUriTexts) {
    const std::vector<const linuxFixture*> every = fixturesWhere(linuxFixtureQuery());
    for (const linuxFixture* fixture : every) plugAndWait(*fixture);
    // The count the bindings read agrees.
    EXPECT_EQ(Attached::uris(), sortedUris(every));
    EXPECT_EQ(manager()->getDescriptorCount(), every.size());
}

TEST_F(linuxZevozozuDeviceManagerTest, ListenersHearArrivalsAndRemovalsAfterTheyRegister) {
    const linuxFixture& mouse = fixtures().first(kUsbMice);
    const linuxFixture& present = fixtures().first(linuxFixtureQuery().besides(mouse));
    plugAndWait(present);
    NoticeLog log;
    // Registered twice: one pair, told once.
    manager()->addDeviceUpdateCallback(NoticeLog::callback, &log);
    manager()->addDeviceUpdateCallback(NoticeLog::callback, &log);
    // A pair never added: nothing changes.
    NoticeLog other;
    manager()->removeDeviceUpdateCallback(NoticeLog::callback, &other);

    plugAndWait(mouse);
    ASSERT_TRUE(log.waitFor(mouse.uri(), true));
    unplugAndWait(mouse);
    ASSERT_TRUE(log.waitFor(mouse.uri(), false));
    manager()->removeDeviceUpdateCallback(NoticeLog::callback, &log);
    unplugAndWait(present);

    // The device attached before registration is not told, the mouse node of
    // the USB mouse never appears, and nothing is told after removal.
    const std::vector<Notice> notices = log.notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].uri, mouse.uri());
    EXPECT_TRUE(notices[0].wasAdded);
    EXPECT_EQ(notices[0].product, mouse.fact("product"));
    EXPECT_EQ(notices[1].uri, mouse.uri());
    EXPECT_FALSE(notices[1].wasAdded);
}

TEST_F(linuxZevozozuDeviceManagerTest, ListenersMayCreateDevicesAndRemoveThemselves) {
    const linuxFixture& mouse = fixtures().first(kUsbMice);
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
    plugAndWait(mouse);
    ASSERT_TRUE(listener.log.waitFor(mouse.uri(), true));
    unplugAndWait(mouse);
    ASSERT_TRUE(listener.log.waitFor(mouse.uri(), false));
    EXPECT_TRUE(listener.activeAtArrival);
    EXPECT_TRUE(listener.activeAtRemoval);
    EXPECT_TRUE(waitUntil([&] { return !listener.created->isActive(); }));

    // It removed itself: the next arrival is not told.
    plugAndWait(mouse);
    EXPECT_TRUE(waitUntil([&] { return listener.created->isActive(); }))
        << "the specific device binds again";
    EXPECT_EQ(listener.log.count(mouse.uri(), true), 1u);
}

TEST_F(linuxZevozozuDeviceManagerTest, SpecificDeviceWaitsForItsNode) {
    const linuxFixture& mouse = fixtures().first(kUsbMice);
    const linuxFixture& another = fixtures().first(linuxFixtureQuery(kUsbMice).besides(mouse));
    const DevicePtr device = make(mouse.uri() + "?cpi=800");
    const DevicePtr twin = make(mouse.uri());
    EXPECT_FALSE(device->isActive());
    EXPECT_EQ(device->getVendorID(), 0);
    EXPECT_EQ(device->getProduct(), "");

    for (int round = 0; round < 2; ++round) {
        // Another device does not fit a specific one.
        plugAndWait(another);
        EXPECT_FALSE(device->isActive());
        plugAndWait(mouse);
        ASSERT_TRUE(waitUntil([&] { return device->isActive() && twin->isActive(); }))
            << "round " << round;
        EXPECT_EQ(device->getVendor(), mouse.fact("vendor"));
        EXPECT_EQ(device->getProduct(), mouse.fact("product"));
        EXPECT_EQ(device->getVendorID(), mouse.number("vendorID"));
        EXPECT_EQ(device->getProductID(), mouse.number("productID"));

        unplugAndWait(mouse);
        // Both go back to waiting, keeping the last identity.
        EXPECT_TRUE(waitUntil([&] { return !device->isActive() && !twin->isActive(); }));
        EXPECT_EQ(device->getProduct(), mouse.fact("product"));
        unplugAndWait(another);
    }
}

TEST_F(linuxZevozozuDeviceManagerTest, AnyDeviceFollowsTheFirstAttachedDeviceInTextOrder) {
    // Two USB mice, the second one's URI sorting before the first one's (for the fixtures of
    // today "...event10" before "...event5").
    const linuxFixture* first = nullptr;
    const linuxFixture* second = nullptr;
    for (const linuxFixture* a : fixturesWhere(kUsbMice)) {
        for (const linuxFixture* b : fixturesWhere(kUsbMice)) {
            if (!first && b->uri() < a->uri()) {
                first = a;
                second = b;
            }
        }
    }
    ASSERT_TRUE(first && second) << "no two USB mice whose URIs sort apart";
    const DevicePtr any = make("any:");
    EXPECT_FALSE(any->isActive());
    EXPECT_EQ(any->getURI().asString(), "any:");

    plugAndWait(*first);
    ASSERT_TRUE(waitUntil([&] { return any->isActive(); }));
    EXPECT_EQ(any->getURI().asString(), first->uri());

    // A device whose URI sorts first does not take a bound device away...
    plugAndWait(*second);
    EXPECT_EQ(any->getURI().asString(), first->uri());
    EXPECT_EQ(manager()->anyToSpecific(URI("any:")).asString(), second->uri())
        << second->uri() << " sorts before " << first->uri();

    // ...but when the bound one leaves, the device moves on at once.
    unplugAndWait(*first);
    ASSERT_TRUE(waitUntil([&] { return any->getURI().asString() == second->uri(); }));
    EXPECT_TRUE(any->isActive());
    EXPECT_EQ(any->getVendor(), second->fact("vendor"));
    EXPECT_EQ(any->getVendorID(), second->number("vendorID"));

    unplugAndWait(*second);
    ASSERT_TRUE(waitUntil([&] { return !any->isActive(); }));
    EXPECT_EQ(any->getURI().asString(), "any:");

    // Unplugged and plugged again: the same "any" device follows.
    plugAndWait(*first);
    ASSERT_TRUE(waitUntil([&] { return any->isActive(); }));
    EXPECT_EQ(any->getURI().asString(), first->uri());
}

std::string hex(long value) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lx", value);
    return text;
}

TEST_F(linuxZevozozuDeviceManagerTest, VendorAndProductSelectTheDevice) {
    // Every USB mouse attached (for the fixtures of today 1234:00ab, 1234:00cd, 5678:00ab).
    const std::vector<const linuxFixture*> mice = fixturesWhere(kUsbMice);
    ASSERT_GE(mice.size(), 2u);
    for (const linuxFixture* mouse : mice) plugAndWait(*mouse);
    // The device an "any" URI selecting vendor and product (-1: either) binds to: the first
    // fitting one in the order of the URI texts; "" when none fits.
    auto boundTo = [&](long vendor, long product) {
        std::string chosen;
        for (const linuxFixture* mouse : mice) {
            const bool fits = (vendor < 0 || mouse->number("vendorID") == vendor) &&
                              (product < 0 || mouse->number("productID") == product);
            if (fits && (chosen.empty() || mouse->uri() < chosen)) chosen = mouse->uri();
        }
        return chosen;
    };
    struct Case {
        std::string uri;
        std::string boundTo;
    };
    std::vector<Case> cases;
    std::set<long> vendors, products;
    for (const linuxFixture* mouse : mice) {
        const long vendor = mouse->number("vendorID");
        const long product = mouse->number("productID");
        vendors.insert(vendor);
        products.insert(product);
        cases.push_back({"any:?vendor=" + hex(vendor), boundTo(vendor, -1)});
        cases.push_back({"any:?vendor=" + std::to_string(vendor), boundTo(vendor, -1)});  // decimal
        cases.push_back({"any:?product=" + hex(product), boundTo(-1, product)});
    }
    // Every combination of the vendors and products, including those no device has.
    for (long vendor : vendors) {
        for (long product : products) {
            cases.push_back({"any:?vendor=" + hex(vendor) + "&product=" + hex(product),
                             boundTo(vendor, product)});
        }
    }
    cases.push_back({"any:?vendor=-1", boundTo(-1, -1)});  // -1 counts as absent
    long unknownVendor = 0x9999;
    while (vendors.count(unknownVendor)) ++unknownVendor;
    cases.push_back({"any:?vendor=" + hex(unknownVendor), ""});
    for (const Case& c : cases) {
        const DevicePtr device = make(c.uri);
        if (!c.boundTo.empty()) {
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
