// X input device properties against a private Xvfb. Device identifiers are never assumed: they
// are read from xinput, a second client of the same server.
#include "travik/input/xorgInputDeviceProperties.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XvfbServer.h"

// Last: Xlib defines macros (None, Bool, Status) that would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>

using travik::enableSynapticsTouchpad;
using travik::executeCommand;
using travik::find_device_info;
using travik::test::displayWithoutServer;
using travik::test::ScopedEnvironment;
using travik::test::XvfbServer;

namespace {

const char* const kMultipleDevicesWarning =
    "Warning: There are multiple devices named '%s'.\n"
    "To ensure the correct one is selected, please use the device ID instead.\n\n";

std::string multipleDevicesWarning(const std::string& name) {
    std::string text = kMultipleDevicesWarning;
    text.replace(text.find("%s"), 2, name);
    return text;
}

// One device property as the server holds it.
struct Property {
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes;  // format 8 items
};

// Counts the X errors of the test's own requests (the default handler would end the test).
int gErrors = 0;
int countError(Display*, XErrorEvent*) {
    ++gErrors;
    return 0;
}

class XInputDevicePropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        server_.emplace();
        display_ = XOpenDisplay(server_->displayName().c_str());
        ASSERT_NE(display_, nullptr) << "cannot connect to " << server_->displayName() << "\n"
                                     << server_->log();
    }

    void TearDown() override {
        if (display_) XCloseDisplay(display_);
    }

    // Runs xinput against the server; a failing xinput fails the test.
    std::string xinput(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xinput"};
        argv.insert(argv.end(), args.begin(), args.end());
        travik::test::CommandResult result = server_->run(argv);
        EXPECT_EQ(result.exitStatus, 0) << "xinput failed: " << result.err;
        return result.out;
    }

    // Every device that xinput lists, by identifier, with its name.
    std::map<XID, std::string> devicesByXinput() {
        std::istringstream ids(xinput({"list", "--id-only"}));
        std::istringstream names(xinput({"list", "--name-only"}));
        std::map<XID, std::string> devices;
        std::string id, name;
        while (std::getline(ids, id) && std::getline(names, name)) {
            devices[std::stoul(id)] = name;
        }
        EXPECT_FALSE(devices.empty());
        return devices;
    }

    // The identifiers of the devices that xinput lists under `name`.
    std::vector<XID> idsNamed(const std::string& name) {
        std::vector<XID> ids;
        for (const auto& [id, deviceName] : devicesByXinput()) {
            if (deviceName == name) ids.push_back(id);
        }
        return ids;
    }

    XID idOf(const std::string& name) {
        std::vector<XID> ids = idsNamed(name);
        EXPECT_EQ(ids.size(), 1u) << name;
        return ids.empty() ? 0 : ids.front();
    }

    // The property `name` of device `id` read back through the X input extension, or nothing
    // when the device lacks it.
    std::optional<Property> readProperty(XID id, const char* name) {
        Atom atom = XInternAtom(display_, name, True);
        if (atom == None) return std::nullopt;
        XErrorHandler previous = XSetErrorHandler(&countError);
        gErrors = 0;
        std::optional<Property> result;
        if (XDevice* device = XOpenDevice(display_, id)) {
            Property property;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetDeviceProperty(display_, device, atom, 0, 16, False, AnyPropertyType,
                                   &property.type, &property.format, &count, &after,
                                   &data) == Success &&
                property.type != None) {
                if (property.format == 8) property.bytes.assign(data, data + count);
                result = property;
            }
            if (data) XFree(data);
            XCloseDevice(display_, device);
        }
        XSync(display_, False);
        XSetErrorHandler(previous);
        EXPECT_EQ(gErrors, 0) << "reading '" << name << "' of device " << id;
        return result;
    }

    // Every property of every device, as xinput prints them.
    std::string allProperties() {
        std::string text;
        for (const auto& [id, name] : devicesByXinput()) {
            text += xinput({"list-props", std::to_string(id)});
        }
        return text;
    }

    std::optional<XvfbServer> server_;
    Display* display_ = nullptr;
};

TEST_F(XInputDevicePropertiesTest, FindsDevicesByNameOrIdentifier) {
    const XID corePointer = idOf("Virtual core pointer");
    const XID coreKeyboard = idOf("Virtual core keyboard");
    const XID mouse = idOf("Xvfb mouse");
    const XID keyboard = idOf("Xvfb keyboard");
    const std::string tooLarge = "184467440737095516160";  // beyond 64 bits

    struct Case {
        std::string name;
        int onlyExtension;
        std::optional<XID> expected;
    };
    const std::vector<Case> cases = {
        {"Virtual core pointer", 0, corePointer},
        {"Virtual core keyboard", 0, coreKeyboard},
        {"Virtual core pointer", 1, std::nullopt},  // core devices skipped
        {"Virtual core keyboard", 1, std::nullopt},
        {"Xvfb mouse", 0, mouse},
        {"Xvfb mouse", 1, mouse},
        {"Xvfb keyboard", 1, keyboard},
        {std::to_string(mouse), 0, mouse},  // digits name an identifier
        {std::to_string(mouse), 1, mouse},
        {"000" + std::to_string(keyboard), 0, keyboard},
        {std::to_string(corePointer), 0, corePointer},
        {std::to_string(corePointer), 1, std::nullopt},
        {"", 0, std::nullopt},  // identifier 0: no such device
        {"+" + std::to_string(mouse), 0, std::nullopt},  // not only digits: a name
        {std::to_string(mouse) + " ", 0, std::nullopt},
        {"Xvfb", 0, std::nullopt},  // names match exactly
        {"xvfb mouse", 0, std::nullopt},
        {"Xvfb mouse ", 0, std::nullopt},
        {"250", 0, std::nullopt},
        {tooLarge, 0, std::nullopt},
    };
    const std::map<XID, std::string> names = devicesByXinput();
    for (const Case& c : cases) {
        SCOPED_TRACE("name '" + c.name + "', onlyExtension " + std::to_string(c.onlyExtension));
        testing::internal::CaptureStderr();
        XDeviceInfo* info = find_device_info(display_, c.name.c_str(), c.onlyExtension);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        if (!c.expected) {
            EXPECT_EQ(info, nullptr);
            continue;
        }
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->id, *c.expected);
        EXPECT_EQ(info->name, names.at(*c.expected));
    }
}

TEST_F(XInputDevicePropertiesTest, TwoDevicesOfOneNameAreFoundOnlyByIdentifier) {
    // Each master pair comes with its XTEST slaves, "<name> XTEST pointer" and "<name> XTEST
    // keyboard"; the masters other than the core ones are not in the device list at all.
    xinput({"create-master", "Twin"});
    xinput({"create-master", "Twin"});
    const std::string twin = "Twin XTEST pointer";
    const std::vector<XID> twins = idsNamed(twin);
    ASSERT_EQ(twins.size(), 2u);

    for (int onlyExtension : {0, 1}) {
        SCOPED_TRACE("onlyExtension " + std::to_string(onlyExtension));
        testing::internal::CaptureStderr();
        EXPECT_EQ(find_device_info(display_, twin.c_str(), onlyExtension), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), multipleDevicesWarning(twin));

        for (XID id : twins) {
            testing::internal::CaptureStderr();
            XDeviceInfo* info = find_device_info(display_, std::to_string(id).c_str(),
                                                 onlyExtension);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->id, id);
            EXPECT_EQ(info->name, twin);
        }
    }
}

TEST_F(XInputDevicePropertiesTest, ExecuteCommandSetsOneEightBitInteger) {
    const XID mouse = idOf("Xvfb mouse");
    struct Case {
        const char* property;
        unsigned char value;
    };
    const std::vector<Case> cases = {
        {"Device Enabled", 0},
        {"Device Enabled", 1},
        {"Synaptics Grab Event Device", 0},  // absent before: created
        {"Synaptics Grab Event Device", 255},
        {"Synaptics Grab Event Device", 200},  // above the signed range of a byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + std::to_string(c.value));
        XDeviceInfo* info = find_device_info(display_, "Xvfb mouse", 0);
        ASSERT_NE(info, nullptr);
        testing::internal::CaptureStderr();
        executeCommand(display_, info, c.property, c.value);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

        std::optional<Property> property = readProperty(mouse, c.property);
        ASSERT_TRUE(property.has_value());
        EXPECT_EQ(property->type, XA_INTEGER);
        EXPECT_EQ(property->format, 8);
        EXPECT_EQ(property->bytes, std::vector<unsigned char>{c.value});
    }

    // The server acts on the change: another client sees the device disabled, then enabled.
    XDeviceInfo* info = find_device_info(display_, "Xvfb mouse", 0);
    ASSERT_NE(info, nullptr);
    for (int value : {0, 1}) {
        executeCommand(display_, info, "Device Enabled", static_cast<unsigned char>(value));
        // xinput prints the property as "\tDevice Enabled (<atom>):\t<value>".
        std::istringstream props(xinput({"list-props", std::to_string(mouse)}));
        std::string line, shown;
        while (std::getline(props, line)) {
            if (line.rfind("\tDevice Enabled (", 0) == 0) shown = line.substr(line.rfind('\t') + 1);
        }
        EXPECT_EQ(shown, std::to_string(value));
    }
}

TEST_F(XInputDevicePropertiesTest, ExecuteCommandReportsFailuresWithoutEndingTheProcess) {
    // A custom handler of the application stays in place and still sees its own errors.
    gErrors = 0;
    XErrorHandler original = XSetErrorHandler(&countError);

    XDeviceInfo* corePointer = find_device_info(display_, "Virtual core pointer", 0);
    XDeviceInfo* xtestPointer = find_device_info(display_, "Virtual core XTEST pointer", 0);
    ASSERT_NE(corePointer, nullptr);
    ASSERT_NE(xtestPointer, nullptr);
    const XID xtestId = xtestPointer->id;

    struct Case {
        const char* what;
        XDeviceInfo* info;
        const char* property;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no device", nullptr, "Device Enabled", "unable to find the device\n"},
        // The server opens no core device (BadDevice).
        {"core pointer", corePointer, "Device Enabled", "unable to open the device\n"},
        // The XTEST devices cannot be disabled (BadAccess).
        {"XTEST pointer", xtestPointer, "Device Enabled",
         "unable to change the device property 'Device Enabled' of the input device 'Virtual core "
         "XTEST pointer' (id " + std::to_string(xtestId) +
             ") to 0: the X server refused the request\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        executeCommand(display_, c.info, c.property, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
        EXPECT_EQ(gErrors, 0) << "an error escaped to the application's handler";
    }
    std::optional<Property> enabled = readProperty(xtestId, "Device Enabled");
    ASSERT_TRUE(enabled.has_value());
    EXPECT_EQ(enabled->bytes, std::vector<unsigned char>{1});

    // readProperty installs and restores its own handler; ours must be back after all of it.
    EXPECT_EQ(XSetErrorHandler(&countError), &countError);
    gErrors = 0;
    XOpenDevice(display_, corePointer->id);  // refused: reaches the application's handler
    XSync(display_, False);
    EXPECT_EQ(gErrors, 1);
    XSetErrorHandler(original);
}

TEST_F(XInputDevicePropertiesTest, ExecuteCommandCatchesErrorsOnEveryConnection) {
    // Errors are caught per connection: connections opened after others were closed (perhaps
    // at the same address) and connections used on two threads at once each catch exactly
    // their own, and the application's handler sees none of them.
    gErrors = 0;
    XErrorHandler original = XSetErrorHandler(&countError);
    // Device ids are the server's: the same on every connection.
    XDeviceInfo* xtestInfo = find_device_info(display_, "Virtual core XTEST pointer", 0);
    ASSERT_NE(xtestInfo, nullptr);
    const std::string refused =
        "unable to change the device property 'Device Enabled' of the input device 'Virtual core "
        "XTEST pointer' (id " + std::to_string(xtestInfo->id) +
        ") to 0: the X server refused the request\n";
    auto refuseOnce = [&](Display* display) {
        XDeviceInfo* xtest = find_device_info(display, "Virtual core XTEST pointer", 0);
        ASSERT_NE(xtest, nullptr);
        executeCommand(display, xtest, "Device Enabled", 0);  // BadAccess
    };

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("connection " + std::to_string(round));
        Display* display = XOpenDisplay(server_->displayName().c_str());
        ASSERT_NE(display, nullptr);
        testing::internal::CaptureStderr();
        refuseOnce(display);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), refused);
        XCloseDisplay(display);
    }

    // Two threads, one connection each (Xlib 1.8 and later sets up its thread support itself).
    const int kCalls = 20;
    std::vector<Display*> displays;
    for (int i = 0; i < 2; ++i) {
        displays.push_back(XOpenDisplay(server_->displayName().c_str()));
        ASSERT_NE(displays.back(), nullptr);
    }
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (Display* display : displays) {
        threads.emplace_back([&, display] {
            for (int call = 0; call < kCalls; ++call) refuseOnce(display);
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::string expected;
    for (int call = 0; call < 2 * kCalls; ++call) expected += refused;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    for (Display* display : displays) XCloseDisplay(display);

    EXPECT_EQ(gErrors, 0) << "an error escaped to the application's handler";
    EXPECT_EQ(XSetErrorHandler(original), &countError);
}

TEST_F(XInputDevicePropertiesTest, EnableSynapticsTouchpadWithoutTheTouchpadChangesNothing) {
    // Devices whose names only contain the touchpad's name are not taken for it.
    xinput({"create-master", "SynPS/2 Synaptics TouchPad"});
    const std::string before = allProperties();
    server_->exportDisplay();

    testing::internal::CaptureStderr();
    enableSynapticsTouchpad();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(allProperties(), before);
    // Setting a property would have created its atom on the server.
    EXPECT_EQ(XInternAtom(display_, "Synaptics Grab Event Device", True), None);
}

TEST_F(XInputDevicePropertiesTest, EnableSynapticsTouchpadIsSilentWhenTheServerIsGone) {
    // Not the number of a server just stopped: a parallel test's server may take it at once,
    // and this process then talks to a live server that can vanish under it.
    ScopedEnvironment display("DISPLAY", displayWithoutServer());
    testing::internal::CaptureStderr();
    enableSynapticsTouchpad();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(EnableSynapticsTouchpad, IsSilentWithoutADisplay) {
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(value ? "DISPLAY empty" : "DISPLAY unset");
        ScopedEnvironment display("DISPLAY", value);
        testing::internal::CaptureStderr();
        enableSynapticsTouchpad();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

}  // namespace
