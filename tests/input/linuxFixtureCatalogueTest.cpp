// The device fixtures as data (support/emulation): every fixture's facts agree with its
// umockdev description, queries pick fixtures by their facts, and renumbered copies stand
// beside the original in one testbed.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "linuxInputFixture.h"

namespace travik {
namespace test {
namespace {

// The value of an attribute ("A: name=value") of the device at syspath in a description;
// "" when it has none.
std::string attribute(const linuxFixture& fixture, const std::string& syspath,
                      const std::string& name) {
    // The description names devices without the leading "/sys", so four characters are cut:
    // "/sys/devices/x" is sought as "P: /devices/x". The newline at the end keeps a parent from
    // matching the paragraph of one of its children, whose path starts alike.
    const std::string paragraph = "P: " + syspath.substr(4) + "\n";
    const std::string& text = fixture.description();
    std::size_t at = text.find(paragraph);
    if (at == std::string::npos) return "";
    const std::size_t end = text.find("\n\n", at);
    const std::string prefix = "A: " + name + "=";
    // The newline in front ties the match to the start of a line. The search itself doesn't stop
    // at the blank line that ends the paragraph, so a hit beyond it belongs to another device and
    // counts as none.
    at = text.find("\n" + prefix, at);
    if (at == std::string::npos || (end != std::string::npos && at > end)) return "";
    at += 1 + prefix.size();
    return text.substr(at, text.find('\n', at) - at);
}

// The syspath of the fixture's USB device, "" when it has none.
std::string usbDevice(const linuxFixture& fixture) {
    const std::string node = fixture.syspathOf(fixture.node());
    // Walks from the node towards the root, cutting one path component per step, and takes the
    // nearest ancestor with an idVendor. The walk ends once no more than "/sys/" (five characters)
    // is left.
    for (std::string path = node; path.size() > 5; path.erase(path.rfind('/'))) {
        if (!attribute(fixture, path, "idVendor").empty()) return path;
    }
    return "";
}

// Reads an id as sysfs writes it, in hexadecimal without a prefix. A missing attribute gives -1,
// which no real id equals, so the comparison fails instead of passing as 0.
long hex(const std::string& text) { return text.empty() ? -1 : std::stol(text, nullptr, 16); }

class linuxFixtureFactsTest : public ::testing::TestWithParam<FixtureParam> {
protected:
    const linuxFixture& fixture() const { return *GetParam().fixture; }
};

TEST_P(linuxFixtureFactsTest, FactsAgreeWithTheDescription) {
    const linuxFixture& f = fixture();
    // These facts are expected of every fixture, whatever its bus. EXPECT rather than ASSERT lets
    // one run report all the missing keys.
    for (const char* key : {"kind", "bus", "format", "uri", "vendor", "product", "vendorID",
                            "productID", "rateHz", "rateKnown"}) {
        EXPECT_FALSE(f.fact(key).empty()) << f.name() << " states no " << key;
    }
    // The node the library reads is one of the fixture's input nodes, of the stated format.
    ASSERT_NO_THROW(f.syspathOf(f.node()));
    const std::string node = f.node();
    // Comparing two booleans checks both directions: an evdev fixture must read an event node, and
    // a fixture of another format must not.
    EXPECT_EQ(f.has("format", "evdev"), node.find("/dev/input/event") == 0) << node;
    const std::string usb = usbDevice(f);
    EXPECT_EQ(f.has("bus", "usb"), !usb.empty());
    EXPECT_EQ(f.has("rateKnown", "yes"), !usb.empty()) << "only a USB endpoint tells the rate";
    if (!usb.empty()) {
        // Ids are compared as numbers, so leading zeros and the case of the hexadecimal digits
        // make no difference.
        EXPECT_EQ(f.number("vendorID"), hex(attribute(f, usb, "idVendor")));
        EXPECT_EQ(f.number("productID"), hex(attribute(f, usb, "idProduct")));
        EXPECT_EQ(f.fact("vendor"), attribute(f, usb, "manufacturer"));
        EXPECT_EQ(f.fact("product"), attribute(f, usb, "product"));
        EXPECT_EQ(std::to_string(f.number("usbSpeedMbps")), attribute(f, usb, "speed"));
    } else if (!f.has("kind", "merged")) {
        // The input device above the node: its kernel name and ids.
        const std::string input = f.syspathOf(node).substr(0, f.syspathOf(node).rfind('/'));
        // The parent is the node's syspath without its last component: ".../input5/event5" gives
        // ".../input5". A merged fixture is left out of these checks.
        EXPECT_EQ(f.fact("product"), attribute(f, input, "name"));
        EXPECT_EQ(f.number("vendorID"), hex(attribute(f, input, "id/vendor")));
        EXPECT_EQ(f.number("productID"), hex(attribute(f, input, "id/product")));
    }
}

// A query without conditions matches the whole catalogue, so a new fixture is checked without
// being listed here.
INSTANTIATE_TEST_SUITE_P(Every, linuxFixtureFactsTest,
                         ::testing::ValuesIn(fixtureParams(linuxFixtureQuery())));

TEST(linuxFixtureCatalogueTest, QueriesPickFixturesByTheirFacts) {
    const std::vector<const linuxFixture*> every = fixturesWhere(linuxFixtureQuery());
    ASSERT_EQ(every.size(), fixtures().all().size());
    // The strict comparison proves the name order and also that no two fixtures share a name.
    for (std::size_t i = 1; i < every.size(); ++i) EXPECT_LT(every[i - 1]->name(), every[i]->name());

    const std::vector<const linuxFixture*> evdev =
        fixturesWhere(linuxFixtureQuery().require("format", "evdev"));
    const std::vector<const linuxFixture*> notEvdev =
        fixturesWhere(linuxFixtureQuery().exclude("format", "evdev"));
    EXPECT_FALSE(evdev.empty());
    EXPECT_FALSE(notEvdev.empty());
    // Together with the two loops below, the sum shows that require and exclude split the
    // catalogue: no fixture is lost and none is in both halves.
    EXPECT_EQ(evdev.size() + notEvdev.size(), every.size());
    for (const linuxFixture* f : evdev) EXPECT_TRUE(f->has("format", "evdev")) << f->name();
    for (const linuxFixture* f : notEvdev) EXPECT_FALSE(f->has("format", "evdev")) << f->name();

    const linuxFixture& first = fixtures().first(linuxFixtureQuery().require("format", "evdev"));
    // Addresses are compared, not contents: first() and select() must hand out the same catalogue
    // object.
    EXPECT_EQ(&first, evdev.front());
    const linuxFixture& second =
        fixtures().first(linuxFixtureQuery().require("format", "evdev").besides(first));
    // besides() leaves out the fixture already taken, so the next one in name order comes up.
    EXPECT_EQ(&second, evdev[1]);
    // A query that nothing matches throws, so a test can't go on quietly without its device.
    EXPECT_THROW(fixtures().first(linuxFixtureQuery().require("kind", "no such kind")),
                 std::runtime_error);
    EXPECT_THROW(fixtures().find("no such fixture"), std::runtime_error);
}

TEST(linuxFixtureCatalogueTest, RenumberedCopiesShareNoNameWithTheOriginal) {
    for (const linuxFixture* original : fixturesWhere(linuxFixtureQuery().exclude("kind", "merged"))) {
        const linuxFixture copy = original->renumbered(123);
        EXPECT_EQ(copy.name(), original->name() + "#123");
        EXPECT_EQ(copy.node().substr(copy.node().size() - 3), "123") << copy.node();
        EXPECT_EQ(copy.fact("product"), original->fact("product"));
        // The counts are asserted first, because the loops below would pass on a copy that had
        // lost its nodes or paths.
        ASSERT_EQ(copy.nodes().size(), original->nodes().size());
        ASSERT_EQ(copy.inputSyspaths().size(), original->inputSyspaths().size());
        // Nodes and syspaths go into one set, and any name found in both original and copy would
        // make the two collide in one testbed.
        std::set<std::string> names(original->nodes().begin(), original->nodes().end());
        names.insert(original->inputSyspaths().begin(), original->inputSyspaths().end());
        for (const std::string& node : copy.nodes()) EXPECT_EQ(names.count(node), 0u) << node;
        for (const std::string& path : copy.inputSyspaths()) EXPECT_EQ(names.count(path), 0u) << path;
        // The copy's paths and its node must be renumbered together, or its own node would no
        // longer lead to a syspath.
        EXPECT_NO_THROW(copy.syspathOf(copy.node()));
    }
    // The merged node has no number to change.
    EXPECT_THROW(fixtures().first(linuxFixtureQuery().require("kind", "merged")).renumbered(1),
                 std::runtime_error);
}

}  // namespace
}  // namespace test
}  // namespace travik
