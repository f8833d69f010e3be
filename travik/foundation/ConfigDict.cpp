#include "travik/foundation/ConfigDict.h"

#include "travik/foundation/FileUtils.h"
#include "travik/foundation/FileUtilsPrivate.h"

#include <fstream>
#include <iterator>

namespace travik {

const std::string ConfigDict::defcomment = "#";
const std::string ConfigDict::defkvseps = ":";
const std::string ConfigDict::defkvpairseps = "\r\n";
const std::string ConfigDict::defkvsep = ": ";
const std::string ConfigDict::defkvpairsep = "\n";

namespace {

// Whitespace removed around keys and values.
const char* const whitespace = " \t\n\r";

// The word of text that starts at or after position: skips the separators
// there, returns the characters up to the next separator, and moves position
// past the word and the run of separators after it (to the end of text when
// nothing follows). Empty only when nothing but separators was left.
std::string nextWord(const std::string& text, std::string::size_type& position,
                     const std::string& seps) {
    const std::string::size_type begin = text.find_first_not_of(seps, position);
    if (begin == std::string::npos) {
        position = text.size();
        return "";
    }
    const std::string::size_type end = text.find_first_of(seps, begin);
    if (end == std::string::npos) {
        position = text.size();
        return text.substr(begin);
    }
    const std::string::size_type rest = text.find_first_not_of(seps, end);
    position = rest == std::string::npos ? text.size() : rest;
    return text.substr(begin, end - begin);
}

// Removes the leading separators of text, then returns the word up to the
// next separator character and removes it, with the run of separators
// after it, from text. Empty only when text held nothing but separators.
std::string pullWord(std::string& text, std::string seps) {
    std::string::size_type position = 0;
    std::string word = nextWord(text, position, seps);
    text.erase(0, position);
    return word;
}

// Removes the trailing, then the leading characters of text that belong
// to chars.
std::string& trimString(std::string& text, std::string chars) {
    std::string::size_type last = text.find_last_not_of(chars);
    if (last == std::string::npos) {
        text.clear();
        return text;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(chars));
    return text;
}

// A path holding a NUL byte names no file: the C library would read it up to the NUL and open
// (or truncate) another file.
bool namesAFile(const std::string& path) { return path.find('\0') == std::string::npos; }

}  // namespace

bool ConfigDict::load(std::string text, std::string pairseps, std::string kvseps,
                      std::string comment) {
    std::map<std::string, std::string> entries;
    // Lines are taken by position rather than erased from the front of the
    // text, so a table of many lines loads in one pass.
    std::string::size_type position = 0;
    for (std::string line = nextWord(text, position, pairseps); !line.empty();
         line = nextWord(text, position, pairseps)) {
        std::string key = pullWord(line, kvseps);
        std::string value = line;
        if (comment.empty()) {
            trimString(value, whitespace);
            trimString(key, whitespace);
            entries[key] = value;
            continue;
        }
        std::string::size_type marker = key.find(comment);
        if (marker == 0) continue;  // a comment line
        if (marker != std::string::npos) {
            // 'flag # note': a flag followed by a comment.
            key.erase(marker);
            trimString(key, whitespace);
            entries[key] = "true";
            continue;
        }
        marker = value.find(comment);
        if (marker != std::string::npos) value.erase(marker);
        trimString(value, whitespace);
        if (value.empty()) value = "true";
        trimString(key, whitespace);
        entries[key] = value;
    }
    entries_.swap(entries);
    return true;
}

bool ConfigDict::loadFrom(std::string path, std::string pairseps, std::string kvseps,
                          std::string comment) {
    std::string content;
    if (detail::readDataFile(path, content) != detail::DataFileRead::read) return false;
    return load(content, pairseps, kvseps, comment);
}

std::string ConfigDict::dump(std::string pairsep, std::string kvsep) const {
    std::string text;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it != entries_.begin()) text += pairsep;
        text += it->first;
        text += kvsep;
        text += it->second;
    }
    return text;
}

void ConfigDict::saveAs(std::string path, std::string pairsep, std::string kvsep) const {
    if (!namesAFile(path)) return;
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) return;
    out << dump(pairsep, kvsep);
}

void ConfigDict::exportToJSON(std::string path) const {
    if (!namesAFile(path)) return;
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) return;
    out << "{" << std::endl;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        std::string line = "   \"";
        line += jsonEscape(it->first);
        line += "\": \"";
        line += jsonEscape(it->second);
        line += "\"";
        if (std::next(it) != entries_.end()) line += ",";
        out << line << std::endl;
    }
    out << "}" << std::endl;
}

bool ConfigDict::get(const std::string& key) const {
    return str2bool(get<std::string>(key));
}

bool ConfigDict::get(const char* key) const {
    return str2bool(get<std::string>(key));
}

bool ConfigDict::str2bool(const std::string& s) const {
    std::string lower = s;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower == "true" || lower == "yes" || lower == "1";
}

std::string ConfigDict::setdefault(const std::string& key, const char* value) {
    auto found = entries_.find(key);
    if (found != entries_.end()) return found->second;
    entries_[key] = value;
    return value;
}

std::string ConfigDict::lookup(const std::string& key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? std::string() : found->second;
}

}  // namespace travik
