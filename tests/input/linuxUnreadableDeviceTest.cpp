// A device whose node the process may not open (as for a user without access to /dev/input),
// on the machine emulated by umockdev: the open is refused by the interposer of
// support/emulation/linuxOpenDenial.h. The device is listed apart with its reason, takes no
// part in listing, listeners and matching, is told once per node and reason, and is attached
// by a later udev event once it can be read.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "linuxInputFixture.h"
#include "linuxOpenDenial.h"
#include "linuxSyscallSpy.h"
#include "travik/input/ZevozozuDeviceManager.h"

namespace travik {
namespace test {
namespace {

using emulation::linuxOpenDenial;

ZevozozuDeviceManager* manager() { return ZevozozuDeviceManager::get(); }

std::vector<UnreadableDevice> unreadable() { return manager()->unreadableDevices(); }

bool listedUnreadable(const std::string& uri) {
    for (const UnreadableDevice& device : unreadable()) {
        if (device.descriptor.uri.asString() == uri) return true;
    }
    return false;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class linuxUnreadableDeviceTest : public LinuxFixtureTest {
protected:
    void TearDown() override {
        linuxOpenDenial::allow("");
        emulation::linuxSyscallSpy::failEventfd(0, 0);
        LinuxFixtureTest::TearDown();
    }

    // Plugs the fixture with its node refused and waits until the manager lists it as
    // unreadable.
    void plugRefused(const linuxFixture& chosen) {
        linuxOpenDenial::deny(chosen.node(), EACCES);
        testbed().plug(chosen);
        ASSERT_TRUE(waitUntil([&] { return listedUnreadable(chosen.uri()); }))
            << chosen.name() << " was never listed as unreadable";
    }

    // Unplugs it and waits until the manager has forgotten it.
    void unplugRefused(const linuxFixture& chosen) {
        testbed().unplug(chosen);
        EXPECT_TRUE(waitUntil([&] { return !listedUnreadable(chosen.uri()); }))
            << chosen.name() << " is still listed as unreadable after its removal";
    }

    // Sends a "change" uevent of the fixture's node and waits until the manager tried it again.
    void announceChange(const linuxFixture& chosen) {
        const unsigned long before = linuxOpenDenial::refusals();
        testbed().announceNode(chosen, chosen.node(), "change");
        ASSERT_TRUE(waitUntil([&] { return linuxOpenDenial::refusals() > before; }))
            << "no new open of " << chosen.node() << " after a \"change\"";
    }
};

// Any other fixture, read normally beside the refused one.
const linuxFixture& readableBeside(const linuxFixture& refused) {
    return fixtures().first(linuxFixtureQuery().besides(refused));
}

TEST_P(linuxUnreadableDeviceTest, IsListedApartWithItsReasonAndNeverAttachedOrBound) {
    const linuxFixture& refused = fixture();
    const linuxFixture& readable = readableBeside(refused);
    NoticeLog log;
    manager()->addDeviceUpdateCallback(NoticeLog::callback, &log);
    const DevicePtr any = make("any:");
    const DevicePtr specific = make(refused.uri());

    plugRefused(refused);
    const std::vector<UnreadableDevice> listed = unreadable();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].reason, "Permission denied");
    // Described as the attached device would be.
    EXPECT_EQ(listed[0].descriptor.uri.asString(), refused.uri());
    EXPECT_EQ(listed[0].descriptor.vendor, refused.fact("vendor"));
    EXPECT_EQ(listed[0].descriptor.product, refused.fact("product"));
    EXPECT_EQ(listed[0].descriptor.vendorID, refused.number("vendorID"));
    EXPECT_EQ(listed[0].descriptor.productID, refused.number("productID"));
    // Not attached, not counted, not bound.
    EXPECT_TRUE(manager()->getDescriptors().empty());
    EXPECT_EQ(manager()->getDescriptorCount(), 0u);
    EXPECT_FALSE(any->isActive());
    EXPECT_FALSE(specific->isActive());
    EXPECT_EQ(manager()->anyToSpecific(URI("any:")).asString(), "any:");

    // The "any" device goes on waiting, and takes the first device it can read.
    plugAndWait(readable);
    ASSERT_TRUE(waitUntil([&] { return any->isActive(); }));
    EXPECT_EQ(any->getURI().asString(), readable.uri());
    EXPECT_FALSE(specific->isActive());
    EXPECT_EQ(Attached::uris(), std::vector<std::string>({readable.uri()}));
    EXPECT_EQ(manager()->getDescriptorCount(), 1u);

    unplugRefused(refused);
    unplugAndWait(readable);
    manager()->removeDeviceUpdateCallback(NoticeLog::callback, &log);
    // The listener heard of the readable device only.
    EXPECT_EQ(log.count(refused.uri(), true), 0u);
    EXPECT_EQ(log.count(refused.uri(), false), 0u);
    EXPECT_EQ(log.count(readable.uri(), true), 1u);
}

TEST_P(linuxUnreadableDeviceTest, IsToldOncePerReasonAndAttachedByALaterChange) {
    const linuxFixture& refused = fixture();
    const DevicePtr any = make("any:");
    NoticeLog log;
    manager()->addDeviceUpdateCallback(NoticeLog::callback, &log);
    testing::internal::CaptureStderr();
    plugRefused(refused);
    // Two retries that fail alike, then one that fails for another reason.
    announceChange(refused);
    announceChange(refused);
    linuxOpenDenial::deny(refused.node(), EIO);
    announceChange(refused);
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<UnreadableDevice> listed = unreadable();
        return listed.size() == 1 && listed[0].reason == "Input/output error";
    }));
    EXPECT_FALSE(any->isActive());

    // The node becomes readable (udev gave the user access) and says so with a "change".
    linuxOpenDenial::allow(refused.node());
    testbed().announceNode(refused, refused.node(), "change");
    ASSERT_TRUE(Attached::waitFor(refused.uri())) << refused.uri() << " was never attached";
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(unreadable().empty());
    ASSERT_TRUE(waitUntil([&] { return any->isActive(); }));
    EXPECT_EQ(any->getURI().asString(), refused.uri());
    EXPECT_TRUE(log.waitFor(refused.uri(), true));
    EXPECT_EQ(log.count(refused.uri(), true), 1u);

    // The node, the reason and the remedy, once per reason.
    EXPECT_EQ(occurrences(printed, "cannot open " + refused.node() + " (Permission denied)"), 1u)
        << printed;
    EXPECT_EQ(occurrences(printed, "cannot open " + refused.node() + " (Input/output error)"),
              1u)
        << printed;
    EXPECT_EQ(occurrences(printed, "70-dararuduv-pointer.rules"), 1u) << printed;
    EXPECT_NE(printed.find("\"Permissions\" in the README"), std::string::npos) << printed;
    manager()->removeDeviceUpdateCallback(NoticeLog::callback, &log);
}

TEST_P(linuxUnreadableDeviceTest, RemovalForgetsItAndANewArrivalTriesAgain) {
    const linuxFixture& refused = fixture();
    testing::internal::CaptureStderr();
    plugRefused(refused);
    unplugRefused(refused);
    EXPECT_TRUE(unreadable().empty());
    // Plugged in again, still refused: remembered (and told) afresh.
    plugRefused(refused);
    unplugRefused(refused);
    // Plugged in once more, readable now: attached at its "add".
    linuxOpenDenial::allow(refused.node());
    plugAndWait(refused);
    EXPECT_TRUE(unreadable().empty());
    unplugAndWait(refused);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(printed, "cannot open " + refused.node() + " (Permission denied)"), 2u)
        << printed;
}

// A process out of descriptors when the device arrives: its reader cannot start. Such a device
// must not be attached (it would never report), but listed apart with the reason, and a later
// udev event may attach it.
TEST_P(linuxUnreadableDeviceTest, ADeviceWhoseReaderCannotStartIsListedApartAndTriedAgain) {
    using emulation::linuxSyscallSpy;
    ASSERT_TRUE(linuxSyscallSpy::installed());
    const linuxFixture& chosen = fixture();
    const DevicePtr any = make("any:");
    NoticeLog log;
    manager()->addDeviceUpdateCallback(NoticeLog::callback, &log);
    testing::internal::CaptureStderr();
    // Every start of a reader fails until the test ends it: the emulation may report the
    // device more than once (and a moment before its node is in place), and each attempt must
    // fail alike.
    linuxSyscallSpy::failEventfd(1000000, EMFILE);
    testbed().plug(chosen);
    const std::string expected = "reader could not start: Too many open files";
    auto listedWith = [&](const std::string& reason) {
        const std::vector<UnreadableDevice> listed = unreadable();
        return listed.size() == 1 && listed[0].descriptor.uri.asString() == chosen.uri() &&
               listed[0].reason == reason;
    };
    // Listed for another reason ("No such file or directory"): its node's next event tries
    // again. One event at a time: the emulation's uevent queue is short.
    auto lastChange = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] {
        const auto now = std::chrono::steady_clock::now();
        if (listedUnreadable(chosen.uri()) && !listedWith(expected) &&
            now - lastChange > std::chrono::milliseconds(500)) {
            testbed().announceNode(chosen, chosen.node(), "change");
            lastChange = now;
        }
        return listedWith(expected);
    })) << chosen.name() << " was never listed with: " << expected;
    EXPECT_TRUE(manager()->getDescriptors().empty());
    EXPECT_FALSE(any->isActive());

    // Descriptors are free again: the next event of the node starts the reader.
    linuxSyscallSpy::failEventfd(0, 0);
    testbed().announceNode(chosen, chosen.node(), "change");
    ASSERT_TRUE(Attached::waitFor(chosen.uri())) << chosen.uri() << " was never attached";
    ASSERT_TRUE(waitUntil([&] { return any->isActive(); }));
    EXPECT_TRUE(unreadable().empty());
    EXPECT_TRUE(log.waitFor(chosen.uri(), true));
    EXPECT_EQ(log.count(chosen.uri(), true), 1u);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(printed, "cannot start the reader of " + chosen.node() +
                                       " (Too many open files)"),
              1u)
        << printed;
    manager()->removeDeviceUpdateCallback(NoticeLog::callback, &log);
}

INSTANTIATE_TEST_SUITE_P(Every, linuxUnreadableDeviceTest,
                         ::testing::ValuesIn(fixtureParams(linuxFixtureQuery())));

}  // namespace
}  // namespace test
}  // namespace travik
