/*
 * Extracts the pointer speed and profile from the text of KDE's kcminputrc. The text is first
 * parsed into a map of groups; each key is then looked up in the device's own group and, if absent
 * there, in the defaults group. Numbers are read independently of the locale, and a value that
 * does not parse counts as not stored.
 */
#include "travik/functions/linuxKdeInputConfigPrivate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace travik::detail {

namespace {

using Group = std::map<std::string, std::string>;

// The carriage return is in the set so that files with CRLF line ends parse the same way.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Every group of the text by its full name ("[Libinput][Defaults][Pointer]"). A later group
// line of the same name adds to the earlier one, and a later key replaces an earlier one, as
// KConfig merges them.
std::map<std::string, Group> parseGroups(const std::string& text) {
    std::map<std::string, Group> groups;
    // Keys before the first group line land in the group named "". The pointer stays valid as
    // groups are added, because std::map does not move its elements.
    Group* current = &groups[""];
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            current = &groups[line];
            continue;
        }
        // Splits at the first "=", so a value may contain more of them. "PointerAcceleration =
        // -0.4" gives the key "PointerAcceleration" and the value "-0.4".
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = trimmed(line.substr(0, equals));
        const auto flags = key.find('[');  // "Key[$e]", "Key[de]"
        if (flags != std::string::npos) key = trimmed(key.substr(0, flags));
        (*current)[key] = trimmed(line.substr(equals + 1));
    }
    return groups;
}

// The result points into groups and is valid only while that map lives unchanged. Null means that
// the group or the key is missing, and an empty value is not null.
const std::string* lookUp(const std::map<std::string, Group>& groups, const std::string& group,
                          const std::string& key) {
    const auto g = groups.find(group);
    if (g == groups.end()) return nullptr;
    const auto k = g->second.find(key);
    return k == g->second.end() ? nullptr : &k->second;
}

// A number in the C locale's notation, whatever the process's locale; false for other text.
template <typename Number>
bool readNumber(const std::string& text, Number* value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *value);
    // The whole text must be consumed: "0.5x" fails, as do an empty text and, for an unsigned
    // target, "-1" or "1.0". After a false return *value may have been written, so callers must
    // not use it.
    return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

std::optional<SystemLibinputSettings> kdePointerSettings(const std::string& kcminputrcText,
                                                   const KdeDeviceIdentity* device) {
    const std::map<std::string, Group> groups = parseGroups(kcminputrcText);
    const std::string defaults = "[Libinput][Defaults][Pointer]";
    // The ids are written in decimal here: a device whose sysfs vendor id is 00ff is looked up
    // under "[Libinput][255]".
    const std::string own = device ? "[Libinput][" + std::to_string(device->vendorId) + "][" +
                                         std::to_string(device->productId) + "][" +
                                         device->name + "]"
                                   : std::string();
    // The fallback works per key, so the speed can come from the device's group and the profile
    // from the defaults. A key present in the device's group hides the default one even when its
    // value does not parse.
    auto find = [&](const std::string& key) -> const std::string* {
        if (device) {
            if (const std::string* value = lookUp(groups, own, key)) return value;
        }
        return lookUp(groups, defaults, key);
    };
    SystemLibinputSettings settings;
    bool found = false;
    if (const std::string* speed = find("PointerAcceleration")) {
        double value = 0.0;
        // from_chars accepts "nan", which std::clamp would pass through, so it is excluded. A
        // stored 3 becomes 1.0.
        if (readNumber(*speed, &value) && !std::isnan(value)) {
            settings.speed = std::clamp(value, -1.0, 1.0);
            found = true;
        }
    }
    if (const std::string* profile = find("PointerAccelerationProfile")) {
        unsigned bit = 0;
        if (readNumber(*profile, &bit)) {
            // 1 selects flat, and any other number that parses, such as 0 or 2, selects adaptive.
            settings.profile = bit == 1 ? "flat" : "adaptive";
            found = true;
        }
    }
    if (!found) return std::nullopt;
    return settings;
}

// A variable set to an empty string is treated like an unset one. The empty result means that
// neither variable gives a directory, and callers must check for it before opening the file.
std::string kcminputrcPath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && *configHome) return std::string(configHome) + "/kcminputrc";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/kcminputrc";
    return "";
}

}  // namespace travik::detail
