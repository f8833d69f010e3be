// System zevozozu devices (linuxZevozozuDevice) on the machine emulated by
// umockdev: their settings, their URIs in the four combinations of expanded
// and crossplatform, the detected update frequency, and the factory.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "linuxTestbed.h"
#include "tests/support/ScopedEnvironment.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/ZevozozuDeviceManager.h"
#include "travik/input/linuxZevozozuDevice.h"

namespace travik {
namespace test {
namespace {

class linuxSystemZevozozuDeviceTest : public LinuxInputTest {};

TEST_F(linuxSystemZevozozuDeviceTest, UnboundDevicesFallBackOnDefaults) {
    const DevicePtr any = make("any:");
    EXPECT_FALSE(any->isActive());
    double fallback = 1234.5;
    EXPECT_EQ(any->getResolution(nullptr), 400.0);
    EXPECT_EQ(any->getResolution(&fallback), 1234.5);
    EXPECT_EQ(any->getUpdateFrequency(nullptr), 125.0);
    EXPECT_EQ(any->getUpdateFrequency(&fallback), 1234.5);
    EXPECT_EQ(any->getVendor(), "");
    EXPECT_EQ(any->getProductID(), 0);

    // Set values win over given defaults; 0 and below count as unset.
    const DevicePtr set = make("input:/dev/input/event5?cpi=800&hz=1000");
    EXPECT_EQ(set->getResolution(&fallback), 800.0);
    EXPECT_EQ(set->getUpdateFrequency(&fallback), 1000.0);
    for (const char* text : {"any:?cpi=0&hz=0", "any:?cpi=-5&hz=-1"}) {
        const DevicePtr unset = make(text);
        EXPECT_EQ(unset->getResolution(nullptr), 400.0) << text;
        EXPECT_EQ(unset->getUpdateFrequency(nullptr), 125.0) << text;
    }

    // Before any binding an "any" device reports the identifiers it asks for.
    const DevicePtr wanted = make("any:?vendor=0x1234&product=171");
    EXPECT_EQ(wanted->getVendorID(), 0x1234);
    EXPECT_EQ(wanted->getProductID(), 171);
}

struct UriCase {
    const char* given;
    bool expanded;
    bool crossplatform;
    const char* expected;
};

TEST_F(linuxSystemZevozozuDeviceTest, UrisOfUnboundDevices) {
    const UriCase cases[] = {
        {"input:/dev/input/event5?cpi=800&hz=1000", false, false,
         "input:/dev/input/event5?cpi=800&hz=1000"},
        {"input:/dev/input/event9", true, false,
         "input:/dev/input/event9?debugLevel=0&cpi=400&hz=125&seize=0"},
        {"input:/dev/input/event9", false, false, "input:/dev/input/event9"},
        {"input://user:pw@/dev/input/event9?vendor=1#x", false, false, "input:/dev/input/event9"},
        {"input:/dev/input/event9?seize", false, false, "input:/dev/input/event9?seize=1"},
        {"input:/dev/input/event9?seize=true&debugLevel=3&cpi=125.5", false, false,
         "input:/dev/input/event9?debugLevel=3&cpi=125.5&seize=1"},
        {"input:/dev/input/event9?seize=0", false, false, "input:/dev/input/event9"},
        // Unbound specific device, crossplatform: no identity to add yet.
        {"input:/dev/input/event9", false, true, "input:/dev/input/event9"},
        // Unbound "any": its any: URI with vendor and product in decimal.
        {"any:?vendor=0x9999&debugLevel=2&hz=500", false, false,
         "any:?vendor=39321&debugLevel=2&hz=500"},
        {"any:?vendor=0x9999&debugLevel=2&hz=500", true, true,
         "any:?vendor=39321&debugLevel=2&cpi=400&hz=500&seize=0"},
        {"any:?product=5&seize=1", true, false,
         "any:?product=5&debugLevel=0&cpi=400&hz=125&seize=1"},
    };
    for (const UriCase& c : cases) {
        const DevicePtr device = make(c.given);
        EXPECT_EQ(device->getURI(c.expanded, c.crossplatform).asString(), c.expected)
            << c.given << " expanded " << c.expanded << " crossplatform " << c.crossplatform;
        // The text form loads back into an equivalent device.
        const DevicePtr again = make(device->getURI(true, c.crossplatform).asString());
        EXPECT_EQ(again->getURI(true, c.crossplatform).asString(),
                  device->getURI(true, c.crossplatform).asString())
            << c.given;
    }
}

TEST_F(linuxSystemZevozozuDeviceTest, UrisOfBoundDevices) {
    plugAndWait("usb-mouse-other-vendor", "input:/dev/input/event10");  // 5678:00ab, 125 Hz
    const UriCase cases[] = {
        // An "any" device describes the device it is bound to...
        {"any:?vendor=0x5678&cpi=800", false, false, "input:/dev/input/event10?cpi=800"},
        // ...and, across platforms, what it asks for.
        {"any:?vendor=0x5678&cpi=800", false, true, "any:?vendor=22136&cpi=800"},
        {"any:?vendor=0x5678&cpi=800", true, true,
         "any:?vendor=22136&debugLevel=0&cpi=800&hz=125&seize=0"},
        {"any:", true, false, "input:/dev/input/event10?debugLevel=0&cpi=400&hz=125&seize=0"},
        // A specific device appends the bound device's identity after its own query.
        {"input:/dev/input/event10?hz=250", false, true,
         "input:/dev/input/event10?vendor=22136&product=171&hz=250"},
        {"input:/dev/input/event10?seize=1", true, true,
         "input:/dev/input/event10?vendor=22136&product=171&debugLevel=0&cpi=400&hz=125&seize=1"},
    };
    for (const UriCase& c : cases) {
        const DevicePtr device = make(c.given);
        ASSERT_TRUE(device->isActive()) << c.given;
        EXPECT_EQ(device->getURI(c.expanded, c.crossplatform).asString(), c.expected)
            << c.given << " expanded " << c.expanded << " crossplatform " << c.crossplatform;
    }
}

TEST_F(linuxSystemZevozozuDeviceTest, DetectedFrequencyComesFromTheUsbEndpoint) {
    struct Case {
        const char* fixture;
        const char* uri;
        double hz;  // reported without "hz"
    };
    const Case cases[] = {
        {"usb-mouse", "input:/dev/input/event5", 100.0},              // full speed, bInterval 0a
        {"usb-mouse-other-vendor", "input:/dev/input/event10", 125.0},  // full speed, 8
        {"usb-mouse-high-speed", "input:/dev/input/event7", 8000.0},  // high speed, 1
        {"ps2-touchpad", "input:/dev/input/mouse8", 125.0},           // no USB: the default
    };
    for (const Case& c : cases) {
        plugAndWait(c.fixture, c.uri);
        const DevicePtr device = make(c.uri);
        ASSERT_TRUE(device->isActive()) << c.fixture;
        EXPECT_EQ(device->getUpdateFrequency(nullptr), c.hz) << c.fixture;
        const DevicePtr configured = make(std::string(c.uri) + "?hz=250");
        EXPECT_EQ(configured->getUpdateFrequency(nullptr), 250.0) << c.fixture << ": hz wins";
        unplugAndWait(c.fixture, c.uri);
    }
}

TEST_F(linuxSystemZevozozuDeviceTest, AReboundDeviceForgetsThePreviousDevicesRate) {
    plugAndWait("usb-mouse-high-speed", "input:/dev/input/event7");
    plugAndWait("ps2-touchpad", "input:/dev/input/mouse8");
    const DevicePtr any = make("any:");
    ASSERT_EQ(any->getURI().asString(), "input:/dev/input/event7");
    EXPECT_EQ(any->getUpdateFrequency(nullptr), 8000.0);
    unplugAndWait("usb-mouse-high-speed", "input:/dev/input/event7");
    ASSERT_TRUE(waitUntil([&] { return any->getURI().asString() == "input:/dev/input/mouse8"; }));
    EXPECT_EQ(any->getUpdateFrequency(nullptr), 125.0);
}

TEST_F(linuxSystemZevozozuDeviceTest, TheFactoryMakesLinuxDevicesForAnyAndInput) {
    for (const char* text : {"any:", "any:?vendor=1", "input:/dev/input/event5"}) {
        const DevicePtr device = make(text);
        EXPECT_NE(dynamic_cast<linuxZevozozuDevice*>(device.get()), nullptr) << text;
    }
    // The default without ZEVOZOZU_DEVICE is "any:?debugLevel=1".
    const DevicePtr fallback = [] {
        const ScopedEnvironment noDevice("ZEVOZOZU_DEVICE", nullptr);
        return DevicePtr(ZevozozuDevice::create(""));
    }();
    ASSERT_NE(dynamic_cast<linuxZevozozuDevice*>(fallback.get()), nullptr);
    EXPECT_EQ(fallback->getURI().asString(), "any:?debugLevel=1");
    // Other schemes stay unsupported, in any case.
    EXPECT_THROW(make("Any:"), std::runtime_error);
    EXPECT_THROW(make("INPUT:/dev/input/event5"), std::runtime_error);
}

}  // namespace
}  // namespace test
}  // namespace travik
