/*
 * Connects the tests to the shared testbed and fixture catalogue. Queries return pointers to
 * catalogue fixtures, which also serve as test parameters. Plugging and unplugging both wait for
 * the device list to follow, and teardown reports whatever is still attached.
 */
#include "linuxInputFixture.h"

namespace travik {
namespace test {

const emulation::linuxFixtureCatalogue& fixtures() {
    return emulation::linuxFixtureCatalogue::devices();
}

std::vector<const linuxFixture*> fixturesWhere(const linuxFixtureQuery& query) {
    return fixtures().select(query);
}

void PrintTo(const FixtureParam& param, std::ostream* out) { *out << param.fixture->name(); }

std::vector<FixtureParam> fixtureParams(const linuxFixtureQuery& query) {
    std::vector<FixtureParam> params;
    for (const linuxFixture* fixture : fixturesWhere(query)) params.push_back({fixture});
    return params;
}

void LinuxInputTest::SetUp() { linuxTestbed::shared(); }

void LinuxInputTest::TearDown() {
    std::vector<std::string> stuck;
    EXPECT_TRUE(Attached::unplugAll(testbed(), &stuck)) << "devices still attached after the test";
    for (const std::string& name : stuck) ADD_FAILURE() << name << " still attached after the test";
}

void LinuxInputTest::plugAndWait(const linuxFixture& fixture) {
    testbed().plug(fixture);
    // ASSERT in a helper returns only from the helper, so the calling test continues after a
    // timeout.
    ASSERT_TRUE(Attached::waitFor(fixture.uri()))
        << fixture.name() << " never arrived as " << fixture.uri();
}

void LinuxInputTest::unplugAndWait(const linuxFixture& fixture) {
    testbed().unplug(fixture);
    // The false turns the wait around: it ends when the URI is gone.
    ASSERT_TRUE(Attached::waitFor(fixture.uri(), false))
        << fixture.name() << " never left as " << fixture.uri();
}

}  // namespace test
}  // namespace travik
