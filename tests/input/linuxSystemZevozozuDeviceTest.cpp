// System zevozozu devices (linuxZevozozuDevice) on the machine emulated by
// umockdev: their settings, their URIs in the four combinations of expanded
// and crossplatform, the detected update frequency, and the factory.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "linuxInputFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/ZevozozuDeviceManager.h"
#include "travik/input/linuxZevozozuDevice.h"

namespace travik {
namespace test {
namespace {

class linuxSystemZevozozuDeviceTest : public LinuxInputTest {};
class linuxBoundUsbMouseTest : public LinuxFixtureTest {};
class linuxDetectedRateTest : public LinuxFixtureTest {};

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
         "input:/dev/input/event9?debugLevel=0&cpi=400&hz=125&buttons=3&seize=0&clock=kernel"},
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
         "any:?vendor=39321&debugLevel=2&cpi=400&hz=500&buttons=3&seize=0&clock=kernel"},
        {"any:?product=5&seize=1", true, false,
         "any:?product=5&debugLevel=0&cpi=400&hz=125&buttons=3&seize=1&clock=kernel"},
        // Five buttons are written whenever they are asked for; any other count reads as 3.
        {"input:/dev/input/event9?buttons=5", false, false, "input:/dev/input/event9?buttons=5"},
        {"input:/dev/input/event9?buttons=3", false, false, "input:/dev/input/event9"},
        {"input:/dev/input/event9?buttons=4", true, false,
         "input:/dev/input/event9?debugLevel=0&cpi=400&hz=125&buttons=3&seize=0&clock=kernel"},
        {"any:?buttons=5&seize=1", false, true, "any:?buttons=5&seize=1"},
        // The clock is written when asked for the read time; any other value reads as kernel.
        {"input:/dev/input/event9?clock=read", false, false, "input:/dev/input/event9?clock=read"},
        {"input:/dev/input/event9?clock=kernel", false, false, "input:/dev/input/event9"},
        {"input:/dev/input/event9?clock=read", true, false,
         "input:/dev/input/event9?debugLevel=0&cpi=400&hz=125&buttons=3&seize=0&clock=read"},
        {"input:/dev/input/event9?clock=monotonic", true, false,
         "input:/dev/input/event9?debugLevel=0&cpi=400&hz=125&buttons=3&seize=0&clock=kernel"},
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

TEST_P(linuxBoundUsbMouseTest, UrisOfBoundDevices) {
    plugAndWait(fixture());
    const std::string uri = fixture().uri();
    const std::string vendor = "vendor=" + std::to_string(fixture().number("vendorID"));
    const std::string product = "product=" + std::to_string(fixture().number("productID"));
    const std::string hz = "hz=" + fixture().fact("rateHz");
    char vendorHex[16];
    std::snprintf(vendorHex, sizeof(vendorHex), "0x%lx", fixture().number("vendorID"));
    const std::string any = std::string("any:?vendor=") + vendorHex + "&cpi=800";
    struct Case {
        std::string given;
        bool expanded;
        bool crossplatform;
        std::string expected;
    };
    const Case cases[] = {
        // An "any" device describes the device it is bound to...
        {any, false, false, uri + "?cpi=800"},
        // ...and, across platforms, what it asks for.
        {any, false, true, "any:?" + vendor + "&cpi=800"},
        {any, true, true,
         "any:?" + vendor + "&debugLevel=0&cpi=800&" + hz + "&buttons=3&seize=0&clock=kernel"},
        {"any:", true, false,
         uri + "?debugLevel=0&cpi=400&" + hz + "&buttons=3&seize=0&clock=kernel"},
        // A specific device appends the bound device's identity after its own query.
        {uri + "?hz=250", false, true, uri + "?" + vendor + "&" + product + "&hz=250"},
        {uri + "?seize=1", true, true,
         uri + "?" + vendor + "&" + product + "&debugLevel=0&cpi=400&" + hz +
             "&buttons=3&seize=1&clock=kernel"},
    };
    for (const Case& c : cases) {
        const DevicePtr device = make(c.given);
        ASSERT_TRUE(device->isActive()) << c.given;
        EXPECT_EQ(device->getURI(c.expanded, c.crossplatform).asString(), c.expected)
            << c.given << " expanded " << c.expanded << " crossplatform " << c.crossplatform;
    }
}

INSTANTIATE_TEST_SUITE_P(
    UsbMice, linuxBoundUsbMouseTest,
    ::testing::ValuesIn(fixtureParams(linuxFixtureQuery().require("kind", "mouse").require("bus", "usb"))));

// From the USB endpoint's interval (at full or high speed), or without USB the default.
TEST_P(linuxDetectedRateTest, DetectedFrequencyComesFromTheUsbEndpoint) {
    plugAndWait(fixture());
    const DevicePtr device = make(fixture().uri());
    ASSERT_TRUE(device->isActive());
    EXPECT_EQ(device->getUpdateFrequency(nullptr), fixture().number("rateHz"));
    const DevicePtr configured = make(fixture().uri() + "?hz=250");
    EXPECT_EQ(configured->getUpdateFrequency(nullptr), 250.0) << "hz wins";
}

INSTANTIATE_TEST_SUITE_P(Every, linuxDetectedRateTest,
                         ::testing::ValuesIn(fixtureParams(linuxFixtureQuery())));

TEST_F(linuxSystemZevozozuDeviceTest, AReboundDeviceForgetsThePreviousDevicesRate) {
    // A device with a rate of its own whose URI sorts before one with the assumed rate.
    const linuxFixture* first = nullptr;
    const linuxFixture* second = nullptr;
    for (const linuxFixture* a : fixturesWhere(linuxFixtureQuery().require("rateKnown", "yes"))) {
        for (const linuxFixture* b : fixturesWhere(linuxFixtureQuery().require("rateKnown", "no"))) {
            if (!first && a->uri() < b->uri() && a->number("rateHz") != b->number("rateHz")) {
                first = a;
                second = b;
            }
        }
    }
    ASSERT_TRUE(first && second) << "no fixtures of a known and an assumed rate that sort apart";
    plugAndWait(*first);
    plugAndWait(*second);
    const DevicePtr any = make("any:");
    ASSERT_EQ(any->getURI().asString(), first->uri());
    EXPECT_EQ(any->getUpdateFrequency(nullptr), first->number("rateHz"));
    unplugAndWait(*first);
    ASSERT_TRUE(waitUntil([&] { return any->getURI().asString() == second->uri(); }));
    EXPECT_EQ(any->getUpdateFrequency(nullptr), second->number("rateHz"));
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
