// ConfigDict: an ordered string-to-string dictionary with a line format.
//
// Text form: one 'key: value' pair per line; "#" starts a comment; spaces
// around keys and values are trimmed; a key without a value is a flag whose
// value is "true"; for a repeated key the last line wins. Keys are ordered
// by byte-wise comparison ("10" before "2"), and dump, saveAs and
// exportToJSON walk them in that order.
//
// A plain value without locking: one thread may modify a dictionary at a
// time; the const operations only read.

#ifndef TRAVIK_FOUNDATION_CONFIGDICT_H
#define TRAVIK_FOUNDATION_CONFIGDICT_H

#include <map>
#include <sstream>
#include <string>

namespace travik {

class ConfigDict {
public:
    // Reading defaults. The names ending in "seps" are character sets: any
    // one character separates, and a run counts as one separator.
    static const std::string defcomment;     // "#": comment marker (a literal string)
    static const std::string defkvseps;      // ":": key/value separators
    static const std::string defkvpairseps;  // "\r\n": pair (line) separators
    // Writing defaults, written literally.
    static const std::string defkvsep;       // ": "
    static const std::string defkvpairsep;   // "\n"

    // Parses text and replaces the whole content with what it finds. With
    // an empty comment marker, comments are not recognised and empty values
    // stay empty. Always returns true.
    bool load(std::string text, std::string pairseps = defkvpairseps,
              std::string kvseps = defkvseps, std::string comment = defcomment);

    // Reads the whole file at path and loads it as load() does. Returns
    // false, printing nothing and keeping the content, when the file cannot
    // be loaded: it cannot be opened (a path holding a NUL byte names no
    // file, here and in saveAs and exportToJSON), it is no regular file (a
    // directory, a FIFO, a device such as /dev/zero: refused without waiting
    // for a writer or reading anything), it holds more than 64 MiB
    // (67108864 bytes), or reading it fails.
    bool loadFrom(std::string path, std::string pairseps = defkvpairseps,
                  std::string kvseps = defkvseps, std::string comment = defcomment);

    // Text form: key, kvsep and value for each entry, pairsep between
    // entries (not after the last). An empty dictionary gives "".
    std::string dump(std::string pairsep = defkvpairsep, std::string kvsep = defkvsep) const;

    // Writes dump(pairsep, kvsep) to path (truncated or created). No final
    // line feed. Nothing happens, silently, when the file cannot be opened.
    void saveAs(std::string path, std::string pairsep = defkvpairsep,
                std::string kvsep = defkvsep) const;

    // Writes the entries to path as one flat JSON object, one entry per
    // line: '{', then '   "key": "value",' lines (no comma after the last),
    // then '}', each line ended by a line feed. Keys and values are written
    // as JSON strings: '"', '\' and control bytes are escaped, valid UTF-8
    // is copied as it is, any other byte >= 0x80 becomes \u00XX of its
    // value. Nothing happens, silently, when the file cannot be opened.
    void exportToJSON(std::string path) const;

    // The value of key converted by str2X<T>; a missing key converts the
    // empty string (get<std::string> gives "", arithmetic types give 0).
    template <typename T>
    T get(const std::string& key) const { return str2X<T>(lookup(key)); }

    // str2bool of the string value; false for a missing key.
    bool get(const std::string& key) const;
    bool get(const char* key) const;

    // Reads one T with formatted stream extraction from s; T() when nothing
    // can be read. For std::string this is the first whitespace-delimited
    // word: 'a b c' gives "a", an all-blank string gives "".
    template <typename T>
    T str2X(const std::string& s) const {
        std::istringstream in(s);
        T value{};
        in >> value;
        return value;
    }

    // True exactly when s, lower-cased, is "true", "yes" or "1".
    bool str2bool(const std::string& s) const;

    // Returns the stored value of key when present (the whole value);
    // otherwise stores value for key and returns it.
    std::string setdefault(const std::string& key, const char* value);

private:
    // The stored value, or "" for a missing key.
    std::string lookup(const std::string& key) const;

    std::map<std::string, std::string> entries_;
};

}  // namespace travik

#endif
