// The pieces with which "system:" describes a libinput stack: the 'libinput:' URI it writes,
// the resolution libinput takes from udev's MOUSE_DPI, and KDE's kcminputrc as KWin reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "travik/functions/SystemLibinputURIPrivate.h"
#include "travik/functions/linuxInputNodePropertiesPrivate.h"
#include "travik/functions/linuxKdeInputConfigPrivate.h"

using travik::URI;
using travik::detail::KdeDeviceIdentity;
using travik::detail::SystemLibinputSettings;

namespace {

TEST(LibinputSystemSettingsTest, WritesTheLibinputUriSoThatItLoadsBackExactly) {
    struct Case {
        const char* before;
        SystemLibinputSettings settings;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"system:", {}, "libinput:?profile=adaptive&speed=0&dpi=1000"},
        // The X property's float32: six digits would make it 0.3, another filter.
        {"system:", {"adaptive", static_cast<double>(0.3f), 400, {}, 0.0},
         "libinput:?profile=adaptive&speed=0.30000001192092896&dpi=400"},
        {"system:?num=3#log", {"flat", -0.4, 1600, {}, 0.0},
         "libinput:?profile=flat&speed=-0.40000000000000002&dpi=1600#log"},
        {"system:", {"custom", 0.0, 1000, {0.0, 1.5, static_cast<double>(2.2f)}, 2.5},
         "libinput:?profile=custom&speed=0&dpi=1000&points=0,1.5,2.2000000476837158&step=2.5"},
        // A curve libinput would not take is left out: the identity fallback.
        {"system:", {"custom", 0.0, 1000, {1.0}, 2.5},
         "libinput:?profile=custom&speed=0&dpi=1000"},
        {"system:", {"custom", 0.0, 1000, {0.0, 1.0}, 0.0},
         "libinput:?profile=custom&speed=0&dpi=1000"},
        // A curve belongs to the custom profile only.
        {"system:", {"flat", 0.0, 1000, {0.0, 1.0}, 1.0},
         "libinput:?profile=flat&speed=0&dpi=1000"},
        // A pointing stick runs libinput's filter of its own.
        {"system:", {"adaptive", 0.5, 1000, {}, 0.0, true},
         "libinput:?profile=adaptive&speed=0.5&dpi=1000&device=pointingstick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        URI uri(c.before);
        travik::detail::rewriteToLibinput(uri, c.settings);
        EXPECT_EQ(uri.asString(), c.expected);
        double speed = std::numeric_limits<double>::quiet_NaN();
        ASSERT_TRUE(URI::getQueryArg(uri.query, "speed", &speed));
        EXPECT_EQ(speed, c.settings.speed);  // bit for bit
    }
}

TEST(LibinputSystemSettingsTest, ReadsMouseDpiAsLibinputDoes) {
    struct Case {
        const char* property;  // null: the device has none
        int dpi;
    };
    const std::vector<Case> cases = {
        {nullptr, 1000},
        {"", 1000},
        {"800", 800},
        {"400@125", 400},
        {"400@125 800@250 1600@500", 1600},  // none marked: the last
        {"400@125 *800@250 1600@500", 800},  // the marked one
        {"*400 800", 400},
        {"  1200@1000  ", 1200},
        // Malformed lists give 1000 as a whole, even when an earlier entry was good.
        {"800 abc", 1000},
        {"800@0", 1000},
        {"800@", 1000},
        {"* 800", 1000},
        {"0", 1000},
        {"-400", 1000},
        {"800x", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property ? c.property : "(none)");
        EXPECT_EQ(travik::detail::parseMouseDpi(c.property), c.dpi);
    }
}

TEST(LibinputSystemSettingsTest, ReadsKcminputrcPerDeviceThenDefaults) {
    const KdeDeviceIdentity mouse{1133, 49271, "Logitech USB Optical Mouse"};
    const std::string both =
        "[Libinput][Defaults][Pointer]\n"
        "PointerAcceleration=-0.400\n"
        "PointerAccelerationProfile=2\n"
        "\n"
        "# the mouse of the test\n"
        "[Libinput][1133][49271][Logitech USB Optical Mouse]\n"
        "PointerAcceleration = 0.250\n"
        "\n"
        "[Libinput][1][2][Other Mouse]\n"
        "PointerAcceleration=0.900\n"
        "PointerAccelerationProfile=1\n";
    struct Case {
        const char* what;
        std::string text;
        const KdeDeviceIdentity* device;
        std::optional<SystemLibinputSettings> expected;
    };
    // A profile and speed with the other members' defaults.
    const auto settings = [](const char* profile, double speed) {
        SystemLibinputSettings made;
        made.profile = profile;
        made.speed = speed;
        return made;
    };
    const std::vector<Case> cases = {
        // The device's speed, the defaults' profile.
        {"own group, then defaults", both, &mouse, settings("adaptive", 0.25)},
        {"unknown device: defaults", both, nullptr, settings("adaptive", -0.4)},
        {"flat by profile bit 1",
         "[Libinput][1133][49271][Logitech USB Optical Mouse]\nPointerAccelerationProfile=1\n",
         &mouse, settings("flat", 0.0)},
        {"clamped as KWin clamps", "[Libinput][Defaults][Pointer]\nPointerAcceleration=1.500\n",
         &mouse, settings("adaptive", 1.0)},
        {"flags after the key name",
         "[Libinput][Defaults][Pointer]\nPointerAcceleration[$i]=0.125\n", nullptr,
         settings("adaptive", 0.125)},
        {"another device's group only", "[Libinput][1][2][Other Mouse]\nPointerAcceleration=0.9\n",
         &mouse, std::nullopt},
        {"the X11 keys are not KWin's", "[Mouse]\nXLbInptPointerAcceleration=0.5\n", &mouse,
         std::nullopt},
        {"not a number", "[Libinput][Defaults][Pointer]\nPointerAcceleration=fast\n", &mouse,
         std::nullopt},
        {"empty file", "", &mouse, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<SystemLibinputSettings> found =
            travik::detail::kdePointerSettings(c.text, c.device);
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (!found) continue;
        EXPECT_EQ(found->profile, c.expected->profile);
        EXPECT_EQ(found->speed, c.expected->speed);
        EXPECT_EQ(found->dpi, 1000);
    }
}

}  // namespace
