// Hostile configuration values for the system zevozozu devices, on the machine emulated by
// umockdev with one USB mouse attached: every key of "any" and of a specific "input" URI takes
// values a user may type (empty, huge, negative, NaN, infinities, words, 0x and octal forms,
// escapes, very long texts). Each device is built as its header says, bound or waiting, and
// describes itself with a text that builds an equivalent device, without a crash or undefined
// behaviour under the sanitizers (scripts/test-sanitizers). Forged copies of the USB mouse, with
// endpoint intervals and bus speeds that USB does not define, give no detected rate. The other
// schemes' keys are in tests/hostile/HostileValuesTest.cpp.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "linuxInputFixture.h"
#include "travik/foundation/URI.h"
#include "travik/input/ZevozozuDevice.h"

namespace travik {
namespace test {
namespace {

// The mouse attached: a USB mouse read through its event node.
const linuxFixture& mouse() {
    return fixtures().first(linuxFixtureQuery().require("bus", "usb").require("format", "evdev"));
}

const std::vector<std::string>& hostileValues() {
    static const std::vector<std::string> values = {
        "", "0", "-0", "1", "-1", "2147483647", "2147483648", "-2147483649",
        "99999999999999999999999999", "1e39", "-1e39", "1e309", "1e-400", "nan", "-nan", "inf",
        "-inf", "0x", "0x1234", "0x80000000", "0xffffffffffffffff", "-0x10", "010", "08", "abc",
        " 12", "12abc", "+", "true", "false", "yes", "%", "&", "=", "\xff\xfe",
        std::string("\0", 1), std::string(4096, '9'), std::string(4096, 'x'),
    };
    return values;
}

class linuxHostileValuesTest : public LinuxInputTest {};

TEST_F(linuxHostileValuesTest, SystemDevicesTakeEveryValueOfEveryKey) {
    plugAndWait(mouse());
    struct Scheme {
        std::string base;
        std::vector<std::string> keys;
    };
    const std::vector<Scheme> schemes = {
        {"any:", {"cpi", "hz", "debugLevel", "vendor", "product", "seize"}},
        {mouse().uri(), {"cpi", "hz", "debugLevel", "seize"}},
    };
    testing::internal::CaptureStderr();  // device lists, grab warnings: allowed, not wanted
    std::size_t bound = 0;
    for (const Scheme& scheme : schemes) {
        for (const std::string& key : scheme.keys) {
            for (const std::string& value : hostileValues()) {
                const std::vector<std::string> queries = {key + "=" + URI::encode(value, 1), key,
                                                          key + "=%", key + "=%4"};
                for (const std::string& query : queries) {
                    const std::string text = scheme.base + "?" + query;
                    DevicePtr device = make(text);
                    if (device->isActive()) ++bound;
                    double fallback = 3;
                    const double cpi = device->getResolution(&fallback);
                    const double hz = device->getUpdateFrequency(&fallback);
                    // A setting of 0 or below, or NaN, counts as unset.
                    EXPECT_TRUE(cpi > 0) << text << ": " << cpi;
                    EXPECT_TRUE(hz > 0) << text << ": " << hz;
                    for (bool crossplatform : {false, true}) {
                        const std::string expanded = device->getURI(true, crossplatform).asString();
                        DevicePtr again = make(expanded);
                        EXPECT_EQ(again->getURI(true, crossplatform).asString(), expanded) << text;
                    }
                    device->getURI(false, false);
                }
            }
        }
    }
    testing::internal::GetCapturedStderr();
    // The mouse fits every "any" filter but the vendor and product numbers of other devices,
    // and the specific URI always: most devices were bound.
    EXPECT_GT(bound, 0u);
}

TEST_F(linuxHostileValuesTest, SpecificURIsThatNameNoNodeWaitUnbound) {
    plugAndWait(mouse());
    const std::string node = mouse().node();
    const std::string name = node.substr(node.rfind('/') + 1);
    const std::string folder = node.substr(0, node.rfind('/'));
    const std::vector<std::string> texts = {
        "input:",
        "input:" + node + "/",
        "input:" + folder + "/../" + folder.substr(folder.rfind('/') + 1) + "/" + name,
        "input:" + node + "#fragment",
        "input://host" + node,
        "input:" + std::string(100000, '/'),
        "input:" + node + std::string(1, '\0'),
        "input:" + node + "%00",
    };
    for (const std::string& text : texts) {
        DevicePtr device = make(text);
        EXPECT_FALSE(device->isActive()) << text.substr(0, 60);
        EXPECT_EQ(device->getResolution(nullptr), 400.0);
    }
}

// A forged USB description: an endpoint interval or bus speed that USB does not define gives
// no detected rate (the fallback applies while no reports have come); the ranges' edges do.
TEST_F(linuxHostileValuesTest, ForgedUsbEndpointsGiveNoDetectedRate) {
    const double fallback = 3;
    struct Case {
        const char* bInterval;
        const char* speed;
        double hz;
    };
    const Case cases[] = {
        {"80000000", "480", fallback}, {"ff", "480", fallback},  {"11", "20000", fallback},
        {"0a", "nan", fallback},       {"0a", "", fallback},     {"zz", "12", fallback},
        {"00", "12", fallback},        {"ff", "12", 1000.0 / 255}, {"10", "480", 8000.0 / 32768},
    };
    const linuxFixture& usb = fixtures().first(linuxFixtureQuery()
                                                   .require("bus", "usb")
                                                   .require("format", "evdev")
                                                   .require("rateKnown", "yes"));
    int number = 60;  // beside every fixture, one number per forged copy
    for (const Case& c : cases) {
        const linuxFixture forged = usb.renumbered(number++)
                                        .withAttribute("ep_81/bInterval", c.bInterval)
                                        .withAttribute("speed", c.speed);
        plugAndWait(forged);
        {
            const DevicePtr device = make(forged.uri());
            ASSERT_TRUE(device->isActive()) << forged.uri();
            double given = fallback;
            EXPECT_DOUBLE_EQ(device->getUpdateFrequency(&given), c.hz)
                << "bInterval \"" << c.bInterval << "\" at speed \"" << c.speed << "\"";
        }
        unplugAndWait(forged);
    }
}

}  // namespace
}  // namespace test
}  // namespace travik
