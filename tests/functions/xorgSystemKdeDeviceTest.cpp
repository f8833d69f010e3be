// "system:" under a KDE Wayland session for a mouse of the emulated machine: KWin's settings
// of that very device (its kcminputrc group, named by the ids and the name udev reports for
// its event node) win over the defaults, and the resolution is the node's MOUSE_DPI as
// libinput reads it.
#include "travik/functions/xorgSystemFunctionScheme.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "linuxFixture.h"
#include "linuxTestbed.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/functions/DescribedInput.h"

namespace fs = std::filesystem;
using travik::URI;
using travik::test::DescribedInput;
using travik::emulation::linuxFixture;
using travik::emulation::linuxTestbed;
using travik::test::ScopedEnvironment;

namespace {

// The high-speed USB mouse of the fixtures (vendor 0x1234, product 0x00cd, "Maker Fast
// Mouse", event7) with the hwdb's MOUSE_DPI on its event node.
linuxFixture mouseWithDpi(const fs::path& directory, const char* mouseDpi) {
    std::ifstream original(std::string(TRAVIK_TEST_FIXTURES) +
                           "/devices/usb-mouse-high-speed.umockdev");
    std::stringstream text;
    text << original.rdbuf();
    std::string description = text.str();
    const std::string anchor = "E: DEVNAME=/dev/input/event7\n";
    const auto at = description.find(anchor);
    if (at == std::string::npos) throw std::runtime_error("the fixture has no event7");
    description.insert(at + anchor.size(), std::string("E: MOUSE_DPI=") + mouseDpi + "\n");
    const fs::path path = directory / "dpi-mouse.umockdev";
    std::ofstream(path) << description;
    return linuxFixture::load(path.string(), false);
}

TEST(XorgSystemKdeDeviceTest, TheDevicesOwnGroupAndResolution) {
    if (!linuxTestbed::underUmockdev()) GTEST_SKIP() << "not under umockdev-wrapper";
    std::string pattern = (fs::temp_directory_path() / "kde-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    linuxTestbed& testbed = linuxTestbed::shared();
    testbed.load(mouseWithDpi(root, "400@125 *800@1000 1600@1000"));

    std::ofstream(root / "kcminputrc") << "[Libinput][Defaults][Pointer]\n"
                                          "PointerAcceleration=-0.400\n"
                                          "PointerAccelerationProfile=2\n"
                                          "\n"
                                          "[Libinput][4660][205][Maker Fast Mouse]\n"
                                          "PointerAcceleration=0.650\n";
    ScopedEnvironment wayland("WAYLAND_DISPLAY", "wayland-dararuduv-test");
    ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "KDE");
    ScopedEnvironment config("XDG_CONFIG_HOME", root.string());
    struct Case {
        const char* input;
        const char* resolved;
    };
    const std::vector<Case> cases = {
        // Its own speed, the defaults' profile, the marked resolution.
        {"input:/dev/input/event7", "libinput:?profile=adaptive&speed=0.65000000000000002&dpi=800"},
        // A device udev does not know: the defaults group and 1000 dpi.
        {"dummy:", "libinput:?profile=adaptive&speed=-0.40000000000000002&dpi=1000"},
        {"input:/dev/input/event99",
         "libinput:?profile=adaptive&speed=-0.40000000000000002&dpi=1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        DescribedInput input(c.input);
        URI uri("system:");
        ::testing::internal::CaptureStderr();
        travik::resolveSystemFunctionScheme(uri, &input, nullptr);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(uri.asString(), c.resolved);
        EXPECT_EQ(err, std::string(c.resolved) + "\n");
    }
    fs::remove_all(root);
}

}  // namespace
