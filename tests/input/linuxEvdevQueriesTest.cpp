// The emulated machine's event nodes answer the evdev queries that describe a device from the
// fixture's sysfs attributes, as the kernel does (support/emulation/linuxEvdevQueries), pass
// every other request on to the node, and every node has the device number its description
// gives, as programs that start from a node (stat, then udev by number) need.

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <string>

#include "linuxInputFixture.h"

namespace travik {
namespace test {
namespace {

bool hasBit(const unsigned char* bits, int code) { return bits[code / 8] & (1u << (code % 8)); }

// The first match of pattern's group 1 in the fixture's description ("" when none).
std::string described(const linuxFixture& fixture, const std::string& pattern) {
    std::smatch found;
    const std::string& text = fixture.description();
    return std::regex_search(text, found, std::regex(pattern)) ? found[1].str() : "";
}

// No device manager runs here: the test only loads fixtures and asks their nodes.
class linuxEvdevQueriesTest : public ::testing::TestWithParam<FixtureParam> {
protected:
    const linuxFixture& fixture() const { return *GetParam().fixture; }
    linuxTestbed& testbed() { return linuxTestbed::shared(); }
};

TEST_P(linuxEvdevQueriesTest, EventNodesDescribeTheirDeviceAsTheKernelDoes) {
    testbed().load(fixture());
    int eventNodes = 0;
    for (const std::string& node : fixture().nodes()) {
        if (node.find("/event") == std::string::npos) continue;
        ++eventNodes;
        SCOPED_TRACE(node);
        const int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << std::strerror(errno);

        // The name with its zero, and cut to a short buffer as the kernel cuts it.
        const std::string name = described(fixture(), "\nA: name=([^\n]*)\n");
        ASSERT_FALSE(name.empty());
        char text[256] = {0};
        EXPECT_EQ(ioctl(fd, EVIOCGNAME(sizeof(text)), text), static_cast<int>(name.size() + 1));
        EXPECT_EQ(std::string(text), name);
        char shortText[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(ioctl(fd, EVIOCGNAME(sizeof(shortText)), shortText), 4);
        EXPECT_EQ(std::string(shortText, 4), name.substr(0, 4));
        EXPECT_EQ(ioctl(fd, EVIOCGPHYS(sizeof(text)), text), -1);
        EXPECT_EQ(errno, ENOENT) << "no physical path";

        input_id id{};
        ASSERT_EQ(ioctl(fd, EVIOCGID, &id), 0) << std::strerror(errno);
        EXPECT_EQ(id.vendor, fixture().number("vendorID"));
        EXPECT_EQ(id.product, fixture().number("productID"));
        EXPECT_EQ(id.bustype, fixture().has("bus", "usb") ? BUS_USB : BUS_I8042);

        // Types and codes: a mouse moves relatively, a touchpad absolutely; both have a left
        // button.
        const bool touchpad = fixture().has("kind", "touchpad");
        unsigned char types[EV_MAX / 8 + 1] = {0};
        ASSERT_GT(ioctl(fd, EVIOCGBIT(0, sizeof(types)), types), 0) << std::strerror(errno);
        EXPECT_TRUE(hasBit(types, EV_SYN));
        EXPECT_TRUE(hasBit(types, EV_KEY));
        EXPECT_EQ(hasBit(types, EV_REL), !touchpad);
        EXPECT_EQ(hasBit(types, EV_ABS), touchpad);
        unsigned char keys[KEY_MAX / 8 + 1] = {0};
        ASSERT_GT(ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(keys)), keys), 0);
        EXPECT_TRUE(hasBit(keys, BTN_LEFT));
        unsigned char axes[ABS_MAX / 8 + 1] = {0};
        ioctl(fd, EVIOCGBIT(touchpad ? EV_ABS : EV_REL, sizeof(axes)), axes);
        EXPECT_TRUE(hasBit(axes, 0) && hasBit(axes, 1)) << "X and Y";
        unsigned char properties[INPUT_PROP_MAX / 8 + 1] = {0};
        EXPECT_GE(ioctl(fd, EVIOCGPROP(sizeof(properties)), properties), 0);
        EXPECT_EQ(hasBit(properties, INPUT_PROP_POINTER), touchpad);

        // What is not a description reaches the terminal, which knows nothing of evdev.
        EXPECT_EQ(ioctl(fd, EVIOCGRAB, 1), -1);
        EXPECT_EQ(errno, ENOTTY);
        close(fd);
    }
    EXPECT_EQ(eventNodes > 0, !fixture().has("kind", "merged"));
}

TEST_P(linuxEvdevQueriesTest, EveryNodeHasTheDeviceNumberOfItsDescription) {
    testbed().load(fixture());
    for (const std::string& node : fixture().nodes()) {
        SCOPED_TRACE(node);
        const std::string number = described(
            fixture(), "\nN: " + node.substr(5) + "\nA: dev=([0-9]+:[0-9]+)\n");
        ASSERT_FALSE(number.empty()) << "no \"A: dev=\" after the node";
        struct stat status {};
        ASSERT_EQ(stat(node.c_str(), &status), 0) << std::strerror(errno);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        EXPECT_EQ(std::to_string(major(status.st_rdev)) + ":" +
                      std::to_string(minor(status.st_rdev)),
                  number);
    }
}

INSTANTIATE_TEST_SUITE_P(Every, linuxEvdevQueriesTest,
                         ::testing::ValuesIn(fixtureParams(linuxFixtureQuery())));

}  // namespace
}  // namespace test
}  // namespace travik
