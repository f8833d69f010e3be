/*
 * Builds a udev entry's text and file name by plain concatenation and takes the properties from
 * the fixture's own lookup, keeping no state between calls.
 */
#include "linuxUdevDatabase.h"

#include "linuxFixture.h"

namespace travik {
namespace emulation {

std::string linuxUdevDatabase::entry(const std::map<std::string, std::string>& properties,
                                     std::uint64_t initializedUs) {
    std::string text = "I:" + std::to_string(initializedUs) + "\n";
    // An empty map leaves just the time line: 5 microseconds give "I:5" and a line feed.
    for (const auto& property : properties)
        text += "E:" + property.first + "=" + property.second + "\n";
    return text;
}

std::string linuxUdevDatabase::fileName(unsigned major, unsigned minor) {
    return "c" + std::to_string(major) + ":" + std::to_string(minor);
}

std::map<std::string, std::string> linuxUdevDatabase::propertiesOf(const linuxFixture& fixture,
                                                                   const std::string& node) {
    // syspathOf throws, naming the node, when the fixture has none.
    return fixture.entriesOf(fixture.syspathOf(node), 'E');
}

}  // namespace emulation
}  // namespace travik
