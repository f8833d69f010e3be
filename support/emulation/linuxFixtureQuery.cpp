/*
 * Collects conditions on a fixture's facts and name, and tests fixtures against them. The builder
 * methods return the query itself so that calls chain, and conditions add up: all of them have to
 * hold.
 */
#include "linuxFixtureQuery.h"

#include <algorithm>

namespace travik {
namespace emulation {

linuxFixtureQuery& linuxFixtureQuery::require(const std::string& key, const std::string& value) {
    required.emplace_back(key, value);
    return *this;
}

linuxFixtureQuery& linuxFixtureQuery::exclude(const std::string& key, const std::string& value) {
    excluded.emplace_back(key, value);
    return *this;
}

linuxFixtureQuery& linuxFixtureQuery::besides(const linuxFixture& other) {
    // Keeps the name, not the fixture, so a renumbered copy ("usb-mouse#7") is not excluded along
    // with "usb-mouse".
    excludedNames.push_back(other.name());
    return *this;
}

bool linuxFixtureQuery::matches(const linuxFixture& fixture) const {
    // A fact the fixture does not state fails a requirement but passes an exclusion. A query
    // without conditions matches every fixture.
    for (const auto& fact : required)
        if (!fixture.has(fact.first, fact.second)) return false;
    for (const auto& fact : excluded)
        if (fixture.has(fact.first, fact.second)) return false;
    return std::find(excludedNames.begin(), excludedNames.end(), fixture.name()) ==
           excludedNames.end();
}

std::string linuxFixtureQuery::text() const {
    std::string out;
    for (const auto& fact : required) out += (out.empty() ? "" : " ") + fact.first + "=" + fact.second;
    for (const auto& fact : excluded)
        out += (out.empty() ? "!" : " !") + fact.first + "=" + fact.second;
    for (const std::string& name : excludedNames) out += (out.empty() ? "!" : " !") + name;
    return out.empty() ? "every fixture" : out;
}

}  // namespace emulation
}  // namespace travik
