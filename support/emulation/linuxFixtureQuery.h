// linuxFixtureQuery: which fixtures a test runs over, by their facts: every required fact
// holds, no excluded one does. A new fixture whose facts fit joins every test that asks this
// way, without a change to the test.
//
//   linuxFixtureQuery().require("format", "evdev").exclude("bus", "ps2")
//
// A plain value.

#ifndef DARARUDUV_SUPPORT_EMULATION_LINUXFIXTUREQUERY_H
#define DARARUDUV_SUPPORT_EMULATION_LINUXFIXTUREQUERY_H

#include <string>
#include <utility>
#include <vector>

#include "linuxFixture.h"

namespace travik {
namespace emulation {

class linuxFixtureQuery {
public:
    // Only fixtures whose fact key is value.
    linuxFixtureQuery& require(const std::string& key, const std::string& value);
    // No fixture whose fact key is value.
    linuxFixtureQuery& exclude(const std::string& key, const std::string& value);
    // Not this fixture (by name): for a second device beside a first one.
    linuxFixtureQuery& besides(const linuxFixture& other);

    bool matches(const linuxFixture& fixture) const;
    // The query in words, for messages ("format=evdev !bus=ps2").
    std::string text() const;

private:
    std::vector<std::pair<std::string, std::string>> required;
    std::vector<std::pair<std::string, std::string>> excluded;
    std::vector<std::string> excludedNames;
};

}  // namespace emulation
}  // namespace travik

#endif
