/*
 * Prints the library's scheme tables as aligned text. One routine lays out the block of a factory
 * from its table, measuring the columns first and writing the rows after, and the public function
 * calls it for devices, displays and functions in turn.
 */
#include "SchemeListing.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "travik/travik.h"

namespace travik {

const char* const kListSchemesOption = "list-schemes";
const char* const kListSchemesHelp =
    "Print every scheme of devices, displays and functions with the keys it reads (type,\n"
    "range, default, meaning) and exit.";

namespace {

// Joins a key's name and its aliases with commas: a key "a" with the alias "b" shows as "a, b".
std::string keyName(const KeyInfo& key) {
    std::string name = key.name;
    for (const std::string& alias : key.aliases) name += ", " + alias;
    return name;
}

// Text that fills or exceeds the width still gets one blank, so neighbouring columns never run
// together: "key" at width 4 becomes "key ".
std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

void writeFactory(std::ostream& out, const char* title, const std::vector<SchemeInfo>& schemes) {
    std::size_t nameWidth = 4, rangeWidth = 5, defaultWidth = 7;
    for (const SchemeInfo& scheme : schemes) {
        // The widths are taken over all schemes of the factory, not per scheme, so that the rows
        // under one title line up. The added 1 leaves a blank after the longest entry: a name of 9
        // characters makes the column 10 wide.
        for (const KeyInfo& key : scheme.keys) {
            nameWidth = std::max(nameWidth, keyName(key).size() + 1);
            rangeWidth = std::max(rangeWidth, key.range.size() + 1);
            defaultWidth = std::max(defaultWidth, key.defaultValue.size() + 1);
        }
    }
    out << title << "\n";
    for (const SchemeInfo& scheme : schemes) {
        out << "  " << scheme.form << "  " << scheme.meaning;
        if (!scheme.names.empty()) {
            out << " (names:";
            for (const std::string& name : scheme.names) out << " " << name;
            out << ")";
        }
        out << "\n";
        // A scheme without keys keeps its own line but gets no column titles.
        if (scheme.keys.empty()) continue;
        out << "    " << padded("key", nameWidth) << padded("type", 7) << padded("range", rangeWidth)
            << padded("default", defaultWidth) << "meaning\n";
        for (const KeyInfo& key : scheme.keys) {
            out << "    " << padded(keyName(key), nameWidth) << padded(keyTypeName(key.type), 7)
                << padded(key.range.empty() ? "-" : key.range, rangeWidth)
                << padded(key.defaultValue, defaultWidth) << key.meaning << "\n";
        }
    }
    out << "\n";
}

}  // namespace

void writeSchemeListing(std::ostream& out) {
    writeFactory(out, "Devices (--device)", zevozozuDeviceSchemes());
    writeFactory(out, "Displays (--display)", displayDeviceSchemes());
    writeFactory(out, "Functions", functionSchemes());
    out << "Every scheme also accepts \"debugLevel\" (int, diagnostics on stderr where the object "
           "has any).\n";
}

}  // namespace travik
