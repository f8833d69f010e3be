/*
 * Turns a umockdev description and its facts into a value that tests can query, and derives
 * altered copies from it. load() reads both texts, then parse() walks the description once to
 * index input devices and nodes by sysfs path, while entriesOf() scans the text again on each
 * call. The indexes are derived from the description, so a change to a path, node or subsystem
 * line has to be followed by parse(), as in renumbered().
 */
#include "linuxFixture.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "travik/foundation/ConfigDict.h"

namespace travik {
namespace emulation {

namespace {

const char kDescriptionSuffix[] = ".umockdev";
const char kFactsSuffix[] = ".fixture";
const char kUriScheme[] = "input:";

// Leaves text untouched when the file cannot be opened. An empty file counts as read, and load()
// then rejects it for describing no node.
bool readFile(const std::string& path, std::string& text) {
    std::ifstream file(path);
    if (!file) return false;
    std::stringstream content;
    content << file.rdbuf();
    text = content.str();
    return true;
}

// The facts file's pairs: ConfigDict reads the format (comments, trimming), and its dump
// gives every pair back whole as "key: value" lines (keys hold no ':', which separates).
std::map<std::string, std::string> readFacts(const std::string& path) {
    ConfigDict dict;
    dict.loadFrom(path);
    std::map<std::string, std::string> facts;
    std::istringstream lines(dict.dump("\n", ": "));
    std::string line;
    while (std::getline(lines, line)) {
        // The first ": " separates, so a value may hold further ones. A line without it is
        // dropped.
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos) facts[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return facts;
}

std::string replaced(const std::string& text, const std::regex& pattern, const std::string& by) {
    return std::regex_replace(text, pattern, by);
}

}  // namespace

linuxFixture linuxFixture::load(const std::string& umockdevPath, bool factsRequired) {
    linuxFixture fixture;
    if (!readFile(umockdevPath, fixture.description_))
        throw std::runtime_error("linuxFixture: cannot read " + umockdevPath);
    std::string base = umockdevPath;
    // sizeof counts the terminating zero, hence the - 1: "usb-mouse.umockdev" has 18 characters,
    // the suffix 9, so it starts at 9. For a shorter path the subtraction wraps around, and the
    // size test has to come before compare(), which would throw std::out_of_range.
    const std::size_t suffix = base.size() - (sizeof(kDescriptionSuffix) - 1);
    if (base.size() > sizeof(kDescriptionSuffix) &&
        base.compare(suffix, std::string::npos, kDescriptionSuffix) == 0) {
        base.erase(suffix);
    }
    const std::size_t slash = base.rfind('/');
    fixture.name_ = slash == std::string::npos ? base : base.substr(slash + 1);
    const std::string factsPath = base + kFactsSuffix;
    // Opened just to see whether it exists: facts that are present are read even when they are not
    // required.
    if (std::ifstream(factsPath)) {
        fixture.facts_ = readFacts(factsPath);
    } else if (factsRequired) {
        throw std::runtime_error("linuxFixture: " + umockdevPath + " has no facts file " +
                                 factsPath);
    }
    fixture.parse();
    if (fixture.nodes_.empty())
        throw std::runtime_error("linuxFixture: " + umockdevPath + " describes no node");
    return fixture;
}

void linuxFixture::parse() {
    inputSyspaths_.clear();
    nodes_.clear();
    syspathOfNode_.clear();
    std::istringstream lines(description_);
    std::string line;
    std::string syspath;
    while (std::getline(lines, line)) {
        // A "P: " line opens a device's paragraph, and its path applies to the lines after it
        // until the next one: "P: /devices/x" gives "/sys/devices/x".
        if (line.compare(0, 3, "P: ") == 0) syspath = "/sys" + line.substr(3);
        if (line == "E: SUBSYSTEM=input") inputSyspaths_.push_back(syspath);
        if (line.compare(0, 3, "N: ") == 0) {
            const std::string node = "/dev/" + line.substr(3);
            nodes_.push_back(node);
            syspathOfNode_[node] = syspath;
        }
    }
}

std::map<std::string, std::string> linuxFixture::entriesOf(const std::string& syspath,
                                                           char kind) const {
    const std::string prefix = std::string(1, kind) + ": ";
    std::map<std::string, std::string> entries;
    std::istringstream lines(description_);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        // Set anew at each "P: " line, so the flag drops again when the next device's paragraph
        // begins.
        if (line.compare(0, 3, "P: ") == 0) inside = "/sys" + line.substr(3) == syspath;
        if (!inside || line.compare(0, 3, prefix) != 0) continue;
        // The first '=' ends the name, so the value may contain more of them: "A: id/bustype=0003"
        // has it at 13, which gives the 10 characters "id/bustype" and the value "0003". A name
        // that repeats within the device keeps its last value.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            entries[line.substr(3, equals - 3)] = line.substr(equals + 1);
    }
    return entries;
}

std::string linuxFixture::fact(const std::string& key) const {
    const auto found = facts_.find(key);
    return found == facts_.end() ? std::string() : found->second;
}

long linuxFixture::number(const std::string& key) const {
    const std::string text = fact(key);
    std::size_t used = 0;
    long value = 0;
    try {
        // Base 0 takes the base from the prefix: "0x1f" is 31, and a leading 0 means octal, so
        // "010" is 8. Text without a number and values beyond long both throw, and end in the
        // error below.
        value = std::stol(text, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    // A number followed by anything else is refused: "12ms" uses 2 of 4 characters. Empty text
    // needs its own test, since used and size are then both 0.
    if (text.empty() || used != text.size())
        throw std::runtime_error("linuxFixture " + name_ + ": \"" + key + "\" is not a number: \"" +
                                 text + "\"");
    return value;
}

bool linuxFixture::has(const std::string& key, const std::string& value) const {
    // Looks the key up itself instead of calling fact(), so that a missing fact does not pass for
    // one that is stated as empty.
    const auto found = facts_.find(key);
    return found != facts_.end() && found->second == value;
}

std::string linuxFixture::uri() const {
    const std::string text = fact("uri");
    // The second test asks for at least one character after the scheme: "input:" has 6, and sizeof
    // with its terminating zero is 7.
    if (text.compare(0, sizeof(kUriScheme) - 1, kUriScheme) != 0 ||
        text.size() < sizeof(kUriScheme))
        throw std::runtime_error("linuxFixture " + name_ + ": no \"input:\" uri (\"" + text + "\")");
    return text;
}

std::string linuxFixture::node() const { return uri().substr(sizeof(kUriScheme) - 1); }

std::string linuxFixture::syspathOf(const std::string& node) const {
    const auto found = syspathOfNode_.find(node);
    if (found == syspathOfNode_.end())
        throw std::runtime_error("linuxFixture " + name_ + ": no node " + node);
    return found->second;
}

linuxFixture linuxFixture::renumbered(int number) const {
    std::smatch found;
    // The newline ties the match to a path that ends in the input device, not to that of a child
    // such as ".../input5/event5". The first match decides which number is replaced.
    const std::regex inputDevice("/input/input([0-9]+)\n");
    if (!std::regex_search(description_, found, inputDevice))
        throw std::runtime_error("linuxFixture " + name_ + ": no numbered input device to renumber");
    const std::string old = found[1].str();
    const std::string now = std::to_string(number);
    char instance[16];
    std::snprintf(instance, sizeof(instance), "%04X", static_cast<unsigned>(number) & 0xffffu);
    // Every name that must differ between copies: the input device and its nodes, the USB
    // port ("usb1/1-2", "1-2:1.0"), the HID instance ("0003:1234:00CD.0002") and the serial
    // port of PS/2 devices ("serio2").
    const std::regex names("(input|event|mouse)" + old + "(?![0-9])");
    // The lookahead leaves the separator unconsumed, so the '/' after one match can begin the
    // next: for number 7, "/1-2/1-2:1.0" becomes "/1-7/1-7:1.0".
    const std::regex usbPort("/([0-9]+)-[0-9.]+(?=[:/\n])");
    const std::regex hidInstance("([0-9A-F]{4}:[0-9A-F]{4}:[0-9A-F]{4})\\.[0-9A-F]{4}");
    const std::regex serialPort("serio[0-9]+");
    auto renumber = [&](const std::string& text) {
        // "$01": a group number of two digits, which the digits after it cannot extend.
        std::string out = replaced(text, names, "$01" + now);
        out = replaced(out, usbPort, "/$1-" + now);
        // The instance is four hexadecimal digits, the low 16 bits of number: 12 gives "000C".
        out = replaced(out, hidInstance, std::string("$1.") + instance);
        return replaced(out, serialPort, "serio" + now);
    };
    linuxFixture copy;
    copy.name_ = name_ + "#" + now;
    copy.description_ = renumber(description_);
    // Facts follow in the input, event and mouse names alone, which keeps the "uri" fact on a node
    // of the copy. The port and HID patterns are not applied to them.
    for (const auto& fact : facts_) copy.facts_[fact.first] = replaced(fact.second, names, "$01" + now);
    copy.parse();
    return copy;
}

linuxFixture linuxFixture::withAttribute(const std::string& attribute,
                                         const std::string& value) const {
    const std::string prefix = "A: " + attribute + "=";
    // The copied indexes stay valid without parse(): they come from "P:", "E:" and "N:" lines, and
    // just "A:" lines change here. entriesOf() sees the new value because it reads the text.
    linuxFixture copy = *this;
    copy.description_.clear();
    std::istringstream lines(description_);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            line = prefix + value;
            found = true;
        }
        copy.description_ += line + "\n";
    }
    if (!found)
        throw std::runtime_error("linuxFixture " + name_ + ": no device has the attribute " +
                                 attribute);
    return copy;
}

}  // namespace emulation
}  // namespace travik
