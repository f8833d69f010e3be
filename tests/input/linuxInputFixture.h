// Test support for the Linux input tests, on the emulated machine of support/emulation (one
// shared testbed per process, loaded with the device fixtures of tests/fixtures/devices):
// the GoogleTest fixture of every test that plugs devices, and the parameters that run a test
// over every fixture with the facts it needs.
//
// The device manager is a process-wide singleton that the library never destroys, so every
// test leaves the machine as it found it: LinuxInputTest unplugs what a test plugged and waits
// until the manager has seen it go.
//
// Tests run under umockdev-wrapper (the ctest launcher of these executables).

#ifndef TRAVIK_TESTS_INPUT_LINUXINPUTFIXTURE_H
#define TRAVIK_TESTS_INPUT_LINUXINPUTFIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "linuxAttachedDevices.h"
#include "linuxCallbackLogs.h"
#include "linuxEvdevFrames.h"
#include "linuxFixtureCatalogue.h"
#include "linuxTestbed.h"
#include "travik/input/ZevozozuDevice.h"

namespace travik {
namespace test {

using emulation::linuxFixture;
using emulation::linuxFixtureQuery;
using emulation::linuxTestbed;
using Event = emulation::EvdevEvent;
using Frames = emulation::linuxEvdevFrames;
using Attached = emulation::linuxAttachedDevices;

// The shorthands of the tests' frames.
inline std::vector<unsigned char> evdevBytes(std::initializer_list<Event> events) {
    return Frames::bytes(events);
}
inline Event relX(int counts) { return Frames::relX(counts); }
inline Event relY(int counts) { return Frames::relY(counts); }
const Event kSyn = Frames::syn();

inline bool waitUntil(const std::function<bool()>& predicate) {
    return Attached::waitUntil(predicate);
}

// A zevozozu device made by the factory from uri (for "any:" and "input:" URIs a system
// device, which joins the device manager), owned by the test.
typedef std::unique_ptr<ZevozozuDevice> DevicePtr;
inline DevicePtr make(const std::string& uri) { return DevicePtr(ZevozozuDevice::create(uri)); }

// The project's device fixtures, and those that match a query, in name order.
const emulation::linuxFixtureCatalogue& fixtures();
std::vector<const linuxFixture*> fixturesWhere(const linuxFixtureQuery& query);

// A test parameter: one fixture, printed as its name, so that ctest names the test after it
// ("Evdev/linuxEvdevReadingTest.FramesAreOneCallbackEach/usb-mouse").
struct FixtureParam {
    const linuxFixture* fixture;
};
void PrintTo(const FixtureParam& param, std::ostream* out);
// The parameters of every fixture that matches query (for ValuesIn).
std::vector<FixtureParam> fixtureParams(const linuxFixtureQuery& query);

// The fixture of every test that plugs devices: the testbed exists before the test starts,
// and everything plugged is unplugged (and seen to go) after it.
class LinuxInputTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Plugs the fixture and waits until the manager lists its URI. (The binding of waiting
    // system devices follows just after: wait for it.)
    void plugAndWait(const linuxFixture& fixture);
    // Unplugs it and waits until the manager no longer lists its URI. (The unbinding of its
    // system devices follows just after: wait for it.)
    void unplugAndWait(const linuxFixture& fixture);
    linuxTestbed& testbed() { return linuxTestbed::shared(); }
};

// A LinuxInputTest run once per fixture of a query:
//   INSTANTIATE_TEST_SUITE_P(Evdev, SomeTest, ValuesIn(fixtureParams(query)));
class LinuxFixtureTest : public LinuxInputTest,
                         public ::testing::WithParamInterface<FixtureParam> {
protected:
    const linuxFixture& fixture() const { return *GetParam().fixture; }
};

}  // namespace test
}  // namespace travik

#endif
