// "system:" on an X server whose pointer is driven by the libinput X driver: the test gives
// the private Xvfb's pointers the driver's properties (XIChangeProperty creates them, which
// xinput set-prop cannot), and the scheme must describe the libinput filter the driver runs
// instead of the server's core acceleration, which such a device ignores.
#include "travik/functions/xorgSystemFunctionScheme.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XvfbServer.h"
#include "travik/functions/LibinputFunction.h"
#include "travik/functions/TransferFunction.h"
#include "tests/functions/DescribedInput.h"
#include "travik/output/xorgDisplayDevice.h"
// Last: they bring in Xlib.
#include "tests/functions/xorgPointerControl.h"
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>

using travik::URI;
using travik::test::DescribedInput;
using travik::test::PointerControl;
using travik::test::ScopedEnvironment;
using travik::test::XvfbServer;

namespace {

// The driver's properties of one X pointer; an empty member is not created.
struct DriverProperties {
    std::vector<float> speed;
    // One byte per profile, in the order adaptive, flat, custom: {1, 0} resolves to adaptive, {0,
    // 1} to flat and {0, 0, 1} to custom.
    std::vector<unsigned char> profileEnabled;
    std::string node;
    // Each step holds a single value, but is a vector so that it can be left out like the others.
    // A step without points is no usable curve, as the fallback case below shows.
    std::vector<float> motionPoints, motionStep, fallbackPoints, fallbackStep;
};

// give() picks these names by index, 0 to 6, and removeAll() walks the whole array, so a new name
// belongs at the end and the order must stay in step with give().
const char* const kPropertyNames[] = {
    "libinput Accel Speed", "libinput Accel Profile Enabled", "Device Node",
    "libinput Accel Custom Motion Points", "libinput Accel Custom Motion Step",
    "libinput Accel Custom Fallback Points", "libinput Accel Custom Fallback Step"};

// Each test gets its own Xvfb and a client connection through which the properties are written.
// The code under test is never handed that connection, so what it finds must have reached the
// server.
class XorgSystemLibinputDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        server_.emplace();
        display_ = XOpenDisplay(server_->displayName().c_str());
        ASSERT_NE(display_, nullptr);
        // XInput2 wants the client to announce the version it speaks before its other requests.
        int major = 2, minor = 0;
        ASSERT_EQ(XIQueryVersion(display_, &major, &minor), Success);
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(devices[i].name, "Virtual core XTEST pointer") == 0)
                xtestPointer_ = devices[i].deviceid;
            if (std::strcmp(devices[i].name, "Xvfb mouse") == 0) mouse_ = devices[i].deviceid;
        }
        // The names belong to this list, so only the integer ids are kept from it.
        XIFreeDeviceInfo(devices);
        // The scheme takes the first slave pointer in the server's order; Xvfb lists the
        // XTEST pointer before its mouse.
        ASSERT_GT(xtestPointer_, 0);
        ASSERT_GT(mouse_, xtestPointer_);
    }
    void TearDown() override {
        // gtest calls TearDown after a skipped or failed SetUp too, when the connection may still
        // be null. The server goes later, with the fixture's members, so the connection closes
        // while the server still runs.
        if (display_) XCloseDisplay(display_);
    }

    // Sends the bit pattern of each float, not its value converted to an integer: 1.0f travels as
    // 0x3f800000. With an empty vector it returns before any request, so the property stays
    // absent.
    void setFloats(int device, const char* name, const std::vector<float>& values) {
        if (values.empty()) return;
        std::vector<std::uint32_t> words(values.size());  // XI2 sends 32-bit items as such
        std::memcpy(words.data(), values.data(), 4 * values.size());
        // False makes XInternAtom create a name the server does not know yet, which is needed here
        // because no libinput driver has registered any.
        XIChangeProperty(display_, device, XInternAtom(display_, name, False),
                         XInternAtom(display_, "FLOAT", False), 32, PropModeReplace,
                         reinterpret_cast<unsigned char*>(words.data()),
                         static_cast<int>(words.size()));
    }
    // Only adds or replaces properties. One left from an earlier call survives when its member is
    // empty here, so callers that reuse a pointer run removeAll() first.
    void give(int device, const DriverProperties& p) {
        setFloats(device, kPropertyNames[0], p.speed);
        if (!p.profileEnabled.empty()) {
            // A copy, because XIChangeProperty takes a pointer to non-const data.
            std::vector<unsigned char> flags = p.profileEnabled;
            XIChangeProperty(display_, device, XInternAtom(display_, kPropertyNames[1], False),
                             XA_INTEGER, 8, PropModeReplace, flags.data(),
                             static_cast<int>(flags.size()));
        }
        if (!p.node.empty()) {
            std::string text = p.node;  // the driver stores the NUL too
            XIChangeProperty(display_, device, XInternAtom(display_, kPropertyNames[2], False),
                             XA_STRING, 8, PropModeReplace,
                             reinterpret_cast<unsigned char*>(text.data()),
                             static_cast<int>(text.size() + 1));
        }
        setFloats(device, kPropertyNames[3], p.motionPoints);
        setFloats(device, kPropertyNames[4], p.motionStep);
        setFloats(device, kPropertyNames[5], p.fallbackPoints);
        setFloats(device, kPropertyNames[6], p.fallbackStep);
        // Xlib buffers requests. Waiting here makes sure that the server has stored the properties
        // before the code under test reads them over another connection.
        XSync(display_, False);
    }
    void removeAll() {
        for (int device : {xtestPointer_, mouse_})
            for (const char* name : kPropertyNames)
                XIDeleteProperty(display_, device, XInternAtom(display_, name, False));
        XSync(display_, False);
    }

    // With WAYLAND_DISPLAY set, "system:" would describe the compositor's settings and never look
    // at these X devices.
    ScopedEnvironment noWayland_{"WAYLAND_DISPLAY", nullptr};
    std::optional<XvfbServer> server_;
    Display* display_ = nullptr;
    // Zero means not found: XInput2 reserves it for XIAllDevices, so no real device has it, and
    // SetUp's assertions can test for it.
    int xtestPointer_ = 0;
    int mouse_ = 0;
};

// Runs a table of property sets against one server, calling the resolver directly, and checks the
// rewritten URI, the stderr text and that the core acceleration is left alone.
TEST_F(XorgSystemLibinputDriverTest, DescribesTheLibinputFilterOfTheMatchingPointer) {
    // The property holds a float32, so the expected URIs show its exact value as a double: 0.3f
    // becomes 0.30000001192092896, while -0.5f is exact and stays -0.5.
    const DriverProperties adaptive03{{0.3f}, {1, 0}, "/dev/input/event5", {}, {}, {}, {}};
    const DriverProperties flat07{{0.7f}, {0, 1}, "/dev/input/event7", {}, {}, {}, {}};
    const DriverProperties slow{{-0.5f}, {1, 0}, "", {}, {}, {}, {}};
    struct Case {
        const char* what;
        // No value leaves that pointer without driver properties. It is then passed over: with
        // only the mouse filled in, "dummy:" resolves to the mouse although the XTEST pointer is
        // listed first.
        std::optional<DriverProperties> xtest, mouse;
        const char* input;
        const char* system;
        const char* resolved;
        const char* warning;  // a part of the stderr line, or null for none
    };
    // Selection goes by node first, then by order. With event5 on the XTEST pointer and event7 on
    // the mouse, an input of event7 gives the mouse's flat 0.7; an input of event9 matches neither
    // and gives the XTEST pointer's settings.
    const std::vector<Case> cases = {
        {"the float32 speed, widened exactly", std::nullopt, adaptive03, "dummy:", "system:",
         "libinput:?profile=adaptive&speed=0.30000001192092896&dpi=1000", nullptr},
        {"flat", std::nullopt, flat07, "dummy:", "system:",
         "libinput:?profile=flat&speed=0.69999998807907104&dpi=1000", nullptr},
        {"matched by its device node", adaptive03, flat07, "input:/dev/input/event7", "system:",
         "libinput:?profile=flat&speed=0.69999998807907104&dpi=1000", nullptr},
        {"no node matches: the first pointer", slow, flat07, "input:/dev/input/event9",
         "system:", "libinput:?profile=adaptive&speed=-0.5&dpi=1000", nullptr},
        {"num, den and thr are not applied", std::nullopt, adaptive03, "dummy:",
         "system:?num=7&den=2&thr=1",
         "libinput:?profile=adaptive&speed=0.30000001192092896&dpi=1000",
         "num, den and thr in 'system:?num=7&den=2&thr=1' cannot change the motion: the X "
         "device \"Xvfb mouse\" is driven by libinput"},
        {"custom, the motion curve", std::nullopt,
         DriverProperties{{0.0f}, {0, 0, 1}, "", {0.0f, 1.0f, 2.5f}, {0.5f}, {0.0f, 3.0f},
                          {1.0f}},
         "dummy:", "system:",
         "libinput:?profile=custom&speed=0&dpi=1000&points=0,1,2.5&step=0.5", nullptr},
        {"custom, the fallback curve", std::nullopt,
         DriverProperties{{0.0f}, {0, 0, 1}, "", {}, {0.0f}, {0.0f, 0.3f}, {2.0f}}, "dummy:",
         "system:",
         "libinput:?profile=custom&speed=0&dpi=1000&points=0,0.30000001192092896&step=2",
         nullptr},
        {"custom without a usable curve (driver 1.2 has none)", std::nullopt,
         DriverProperties{{0.0f}, {0, 0, 1}, "", {}, {}, {}, {}}, "dummy:", "system:",
         "libinput:?profile=custom&speed=0&dpi=1000", nullptr},
        // Not the libinput driver: the server's own acceleration, as before.
        {"a speed without profiles", std::nullopt,
         DriverProperties{{0.3f}, {}, "", {}, {}, {}, {}}, "dummy:", "system:",
         "xorg:?num=2&den=1&thr=4", nullptr},
        {"no properties", std::nullopt, std::nullopt, "dummy:", "system:?num=3",
         "xorg:?num=3&den=1&thr=4", nullptr},
    };
    // Made before any property exists and shared by all cases, so the settings have to be read at
    // each resolution.
    travik::xorgDisplayDevice output(URI("xorgdisplay:" + server_->displayName()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the custom case's profile flags would still be on the mouse in "a speed
        // without profiles", which would then look like a libinput device.
        removeAll();
        if (c.xtest) give(xtestPointer_, *c.xtest);
        if (c.mouse) give(mouse_, *c.mouse);
        // A known start for each case: the xorg results take the values missing from the query
        // from here, so "system:?num=3" gives den=1 and thr=4.
        const PointerControl before{2, 1, 4};
        travik::test::setPointerControl(server_->displayName(), before);
        DescribedInput input(c.input);
        URI uri(c.system);
        ::testing::internal::CaptureStderr();
        travik::resolveSystemFunctionScheme(uri, &input, &output);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(uri.asString(), c.resolved);
        // The resolved URI is the last line; a warning comes before it.
        EXPECT_NE(err.find(std::string(c.resolved) + "\n"), std::string::npos) << err;
        // A case without a warning must print the resolved URI and nothing else; a case with one
        // is only searched for the expected part.
        if (c.warning) {
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, std::string(c.resolved) + "\n");
        }
        // rfind from position 0 can match only at the start, so this is a prefix test. It matters
        // most for the num=7 case, where the server must still hold 2, 1, 4. The xorg cases are
        // left out because their query may change the control.
        if (std::string(c.resolved).rfind("libinput:", 0) == 0) {
            // The core control stays as it was, whatever the URI asked.
            EXPECT_EQ(travik::test::pointerControlOf(server_->displayName()), before);
        }
    }
}

// The whole path: the factory resolves "system:" and makes the libinput function of the driver's
// settings, which describes itself with the speed the X property holds.
TEST_F(XorgSystemLibinputDriverTest, TheFactoryMakesTheLibinputFunction) {
    // The mouse is the only pointer with properties, and its node is also the input's.
    give(mouse_, DriverProperties{{0.3f}, {0, 1}, "/dev/input/event5", {}, {}, {}, {}});
    travik::xorgDisplayDevice output(URI("xorgdisplay:" + server_->displayName()));
    DescribedInput input("input:/dev/input/event5");
    URI uri("system:");
    ::testing::internal::CaptureStderr();
    std::unique_ptr<travik::TransferFunction> function(
        travik::TransferFunction::create(uri, &input, &output));
    ::testing::internal::GetCapturedStderr();
    // Fatal, because the lines below dereference the function.
    ASSERT_NE(function, nullptr);
    EXPECT_NE(dynamic_cast<travik::LibinputFunction*>(function.get()), nullptr);
    EXPECT_EQ(uri.asString(), "libinput:?profile=flat&speed=0.30000001192092896&dpi=1000");
    const URI described = function->getURI(true);
    EXPECT_EQ(described.scheme, "libinput");
    double speed = 0.0;
    std::string profile;
    ASSERT_TRUE(URI::getQueryArg(described.query, "speed", &speed)) << described.asString();
    ASSERT_TRUE(URI::getQueryArg(described.query, "profile", &profile));
    // An exact comparison is intended: widening a float loses nothing. The double 0.3 would be the
    // wrong expectation, as it differs from 0.3f by about 1.2e-8.
    EXPECT_EQ(speed, static_cast<double>(0.3f));
    EXPECT_EQ(profile, "flat");
}

}  // namespace
