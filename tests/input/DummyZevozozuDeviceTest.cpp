/*
 * Checks how a dummy device reads its settings from a URI and describes itself as one again. A
 * shared table feeds both tests: the first creates devices through the factory and compares
 * settings and descriptions with the expected ones, the second builds new devices from the
 * descriptions and compares them with the originals. Missing settings mean 400 cpi and 125 Hz, and
 * the compact description leaves such values out.
 */
#include "travik/input/DummyZevozozuDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using travik::DummyZevozozuDevice;
using travik::URI;
using travik::ZevozozuDevice;

namespace {

struct Case {
    const char* uri;
    double cpi;
    double hz;
    const char* compact;   // getURI(false)
    const char* expanded;  // getURI(true)
};

// Where cpi and dpi are both given, cpi wins in either order: 800 against 1600 gives 800.
// Descriptions write only cpi, and put hz first whatever the order of the input.
const Case cases[] = {
    {"dummy:", 400, 125, "dummy:", "dummy:?hz=125&cpi=400"},
    {"dummy:?dpi=800", 800, 125, "dummy:?cpi=800", "dummy:?hz=125&cpi=800"},
    {"dummy:?cpi=800&dpi=1600", 800, 125, "dummy:?cpi=800", "dummy:?hz=125&cpi=800"},
    {"dummy:?dpi=1600&cpi=800", 800, 125, "dummy:?cpi=800", "dummy:?hz=125&cpi=800"},
    {"dummy:?hz=250", 400, 250, "dummy:?hz=250", "dummy:?hz=250&cpi=400"},
    {"dummy:?cpi=1000&hz=1000", 1000, 1000, "dummy:?hz=1000&cpi=1000",
     "dummy:?hz=1000&cpi=1000"},
    // Integer keys use the automatic base: a leading 0 is octal, and 8 is no
    // octal digit, so '0800' reads as 0.
    {"dummy:?cpi=0800", 0, 125, "dummy:?cpi=0", "dummy:?hz=125&cpi=0"},
    {"dummy:?cpi=0x10", 16, 125, "dummy:?cpi=16", "dummy:?hz=125&cpi=16"},
    {"dummy:?cpi=abc", 0, 125, "dummy:?cpi=0", "dummy:?hz=125&cpi=0"},
    {"dummy:?hz=-5", 400, -5, "dummy:?hz=-5", "dummy:?hz=-5&cpi=400"},
    {"dummy:?cpi=400&hz=125", 400, 125, "dummy:", "dummy:?hz=125&cpi=400"},
};

}  // namespace

TEST(DummyZevozozuDeviceTest, ReadsSettingsAndDescribesThem) {
    for (const Case& c : cases) {
        std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create(c.uri));
        ASSERT_NE(dynamic_cast<DummyZevozozuDevice*>(device.get()), nullptr) << c.uri;
        // No row expects this value, so a getter that returned the passed default would fail.
        double fallback = 12345.0;
        EXPECT_EQ(device->getResolution(), c.cpi) << c.uri;
        EXPECT_EQ(device->getResolution(&fallback), c.cpi) << c.uri << " (default ignored)";
        EXPECT_EQ(device->getUpdateFrequency(&fallback), c.hz) << c.uri;
        EXPECT_EQ(device->getURI(false).asString(), c.compact) << c.uri;
        EXPECT_EQ(device->getURI(true).asString(), c.expanded) << c.uri;
        EXPECT_EQ(device->getURI(true, true).asString(), c.expanded) << c.uri;
    }
}

TEST(DummyZevozozuDeviceTest, DescriptionLoadsBackIntoEquivalentDevice) {
    for (const Case& c : cases) {
        DummyZevozozuDevice original{URI(c.uri)};
        for (bool expanded : {false, true}) {
            const URI description = original.getURI(expanded);
            EXPECT_EQ(description.scheme, "dummy");
            // The compact text can be just "dummy:", so the copy has to fill in the same defaults
            // as the original.
            std::unique_ptr<ZevozozuDevice> copy(ZevozozuDevice::create(description.asString()));
            EXPECT_EQ(copy->getResolution(), original.getResolution()) << c.uri;
            EXPECT_EQ(copy->getUpdateFrequency(), original.getUpdateFrequency()) << c.uri;
            EXPECT_EQ(copy->getURI(true), original.getURI(true)) << c.uri;
        }
    }
}
