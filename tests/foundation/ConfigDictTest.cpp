/*
 * Drives ConfigDict through its public calls and compares the whole resulting content as one
 * string, so a stray or lost entry fails a test as surely as a wrong value. That comparison goes
 * through dump, which makes nearly every loading test depend on dump's order and separators too.
 * JSON output is checked twice, byte for byte and by decoding it with a small independent reader,
 * which has a test of its own. Tests share no state: dictionaries are local, and files live in a
 * temporary directory made by the test that needs it.
 */
#include "travik/foundation/ConfigDict.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

using travik::ConfigDict;

namespace {

// A fresh directory under the system temporary directory, removed with
// everything in it at the end of the test.
class TempDir {
public:
    // A failed mkdtemp leaves path_ empty instead of throwing, so a test must assert ok() before
    // it calls file(), which would otherwise name a file in the root directory.
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "configdict-test-XXXXXX").string();
        // mkdtemp replaces the six X characters inside the string's own buffer, so pattern holds
        // the real directory name afterwards.
        if (mkdtemp(&pattern[0]) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    bool ok() const { return !path_.empty(); }

private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file. Binary mode
// keeps "\r\n" distinguishable from "\n".
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream is closed on return, so the content can be read back at
// once.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// All entries, seen through the text form with separators that no test
// key or value contains.
std::string entries(const ConfigDict& dict) { return dict.dump("|", "="); }

// A strict checker for the JSON that exportToJSON writes: one object whose
// members are strings. Decodes the strings (\u escapes to UTF-8) into the
// map, and rejects raw control bytes, unknown escapes and invalid UTF-8.
class JSONObjectReader {
public:
    // Keeps a reference, not a copy: the text must outlive the reader. A temporary works when
    // read() is called in the same full expression, as the tests here do.
    explicit JSONObjectReader(const std::string& text) : s_(text) {}

    // Returns true only if the whole text is one object. On failure members may already hold the
    // pairs read before the error. The position is not reset, so a reader serves for one call.
    bool read(std::map<std::string, std::string>& members) {
        skipSpace();
        if (!take('{')) return false;
        skipSpace();
        // The empty object is handled before the loop, because inside it a key must follow. That
        // is also what rejects a comma before the closing brace.
        if (take('}')) return atEnd();
        for (;;) {
            std::string key, value;
            skipSpace();
            if (!readString(key)) return false;
            skipSpace();
            if (!take(':')) return false;
            skipSpace();
            if (!readString(value)) return false;
            // emplace reports false for a key already present, so a repeated key makes the text
            // invalid instead of silently keeping one of the values.
            if (!members.emplace(key, value).second) return false;
            skipSpace();
            if (take('}')) return atEnd();
            if (!take(',')) return false;
        }
    }

private:
    // Accepts white space after the closing brace, such as the final line feed of the export, and
    // nothing else.
    bool atEnd() {
        skipSpace();
        return i_ == s_.size();
    }
    void skipSpace() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' ||
                                  s_[i_] == '\t'))
            ++i_;
    }
    // Moves on only when the character matches, so a caller can try '}' and then ',' at the same
    // position.
    bool take(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // Handles code points up to U+FFFF, all that four hex digits can express. For example 0xE9 has
    // 3 above its low six bits and 0x29 in them, which gives the bytes C3 A9.
    static void appendUTF8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Length of the valid UTF-8 sequence at i_, 0 if invalid.
    size_t utf8Length() const {
        const unsigned char c = static_cast<unsigned char>(s_[i_]);
        // The lead byte sets the length. 0x80 to 0xBF are continuation bytes and cannot start a
        // sequence, while 0xC0 and 0xC1 could only start overlong ones, so these give 0.
        size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        // The length is checked against the end of the text before the loop reads the following
        // bytes.
        if (n == 0 || i_ + n > s_.size()) return 0;
        unsigned cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        for (size_t k = 1; k < n; ++k) {
            const unsigned char b = static_cast<unsigned char>(s_[i_ + k]);
            if ((b & 0xC0) != 0x80) return 0;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Indexed by sequence length: the smallest code point that needs that many bytes. E0 80 80
        // decodes to 0, below 0x800, and is refused as overlong. ED A0 80 decodes to 0xD800 and is
        // refused as a surrogate, F4 90 80 80 to 0x110000 and is refused as too large.
        const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        return n;
    }
    // Appends the decoded characters to out and leaves the position after the closing quote.
    // Reaching the end of the text first is a failure.
    bool readString(std::string& out) {
        if (!take('"')) return false;
        while (i_ < s_.size()) {
            const unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            // JSON requires control characters to be escaped, so a raw tab or line feed inside a
            // string is an error here.
            if (c < 0x20) return false;
            if (c == '\\') {
                // Steps over the backslash first, so that a text ending right after it fails
                // instead of being read past its end.
                if (++i_ >= s_.size()) return false;
                const char e = s_[i_++];
                switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    // All four digits must be present before the loop, which reads them without
                    // further length checks.
                    if (i_ + 4 > s_.size()) return false;
                    unsigned cp = 0;
                    for (int k = 0; k < 4; ++k) {
                        const char h = s_[i_++];
                        // Four bits per digit, most significant first: "00e9" builds 0, 0, 0xE,
                        // 0xE9.
                        cp <<= 4;
                        if (h >= '0' && h <= '9') cp |= h - '0';
                        else if (h >= 'a' && h <= 'f') cp |= h - 'a' + 10;
                        else if (h >= 'A' && h <= 'F') cp |= h - 'A' + 10;
                        else return false;
                    }
                    if (cp >= 0xD800 && cp <= 0xDFFF) return false;  // not written by us
                    appendUTF8(out, cp);
                    break;
                }
                default: return false;
                }
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++i_;
                continue;
            }
            const size_t n = utf8Length();
            if (n == 0) return false;
            // A valid sequence is copied as it stands, so unescaped UTF-8 reaches the caller byte
            // for byte.
            out.append(s_, i_, n);
            i_ += n;
        }
        return false;
    }

    const std::string& s_;
    // The shared cursor: the index of the next unread byte, moved by the methods that consume text
    // and only looked at by utf8Length().
    size_t i_ = 0;
};

}  // namespace

// Two pairs of similar names differ in use: defkvpairseps and defkvseps are sets of characters
// that load splits at, while defkvpairsep and defkvsep are the strings that dump writes.
TEST(ConfigDictTest, DefaultConstants) {
    EXPECT_EQ(ConfigDict::defcomment, "#");
    EXPECT_EQ(ConfigDict::defkvseps, ":");
    EXPECT_EQ(ConfigDict::defkvpairseps, "\r\n");
    EXPECT_EQ(ConfigDict::defkvsep, ": ");
    EXPECT_EQ(ConfigDict::defkvpairsep, "\n");
}

TEST(ConfigDictTest, LoadReadsTheLineFormat) {
    struct Case {
        std::string text;
        const char* comment;
        const char* entries;
    };
    // The rows pin the order of the steps. The comment is cut before the key is split off, so "k:
    // v#c: d" gives k=v. Leading separators are skipped, so ": x" makes x a key without a value,
    // and a run such as "::" splits once. After that the first separator decides, which leaves "b:
    // c" as the value in "a: b: c".
    const Case cases[] = {
        {"", "#", ""},
        {"\r\n\n\r\r\n", "#", ""},
        {"# comment", "#", ""},
        {"  # comment", "#", "=true"},  // the marker is not at position 0 of the key
        {"   ", "#", "=true"},
        {"flag", "#", "flag=true"},
        {"flag:", "#", "flag=true"},
        {"flag # note", "#", "flag=true"},
        {"flag: # note", "#", "flag=true"},
        {"flag:", "", "flag="},
        {"a::b", "#", "a=b"},
        {": x", "#", "x=true"},
        {"k: v # c", "#", "k=v"},
        {"k: v # c", "", "k=v # c"},
        {"k: v#c: d", "#", "k=v"},
        {"k: 1\nother: x\nk: 2", "#", "k=2|other=x"},
        {"a: b: c", "#", "a=b: c"},
        {"key : value", "#", "key=value"},
        {" \t key \t :  value  with  spaces \t ", "#", "key=value  with  spaces"},
        {"#x: 1\ny: 2", "#", "y=2"},
        {"\r\n\r\nabc\r\ndef", "#", "abc=true|def=true"},
        {"10: a\n2: b\n1: c", "#", "1=c|10=a|2=b"},  // byte-wise key order
        {"a: 1 // note\n// c: 3\nb: 2 # not a comment here", "//",
         "a=1|b=2 # not a comment here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" comment \"" << c.comment << '"');
        ConfigDict dict;
        EXPECT_TRUE(dict.load(c.text, ConfigDict::defkvpairseps, ConfigDict::defkvseps,
                              c.comment));
        EXPECT_EQ(entries(dict), c.entries);
        // Rows that use the default marker run again through the one-argument load, which ties the
        // default arguments to the constants passed above.
        if (std::string(c.comment) == "#") {
            ConfigDict withDefaults;
            EXPECT_TRUE(withDefaults.load(c.text));
            EXPECT_EQ(entries(withDefaults), c.entries);
        }
    }
}

TEST(ConfigDictTest, AllLineEndingsLoadAlike) {
    // Carriage return and line feed each end a line by themselves, and the empty lines that "\r\n"
    // or "\n\r\n" then produce add no entries.
    const char* texts[] = {"a: 1\r\nb: 2\r\n", "a: 1\rb: 2", "a: 1\nb: 2\n", "\n\na: 1\n\r\nb: 2"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ConfigDict dict;
        dict.load(text);
        EXPECT_EQ(entries(dict), "a=1|b=2");
    }
}

TEST(ConfigDictTest, LoadWithOtherSeparators) {
    ConfigDict dict;
    // Runs of either separator collapse: ";;" makes no empty entry and "b==2" gives b=2, not "=2".
    EXPECT_TRUE(dict.load(";;a=1;;b==2;c", ";", "=", "#"));
    EXPECT_EQ(entries(dict), "a=1|b=2|c=true");
    // With no key separators there is nothing to split at, so the whole line becomes a flag, and
    // its colon stays in the key.
    EXPECT_TRUE(dict.load("whole line: one key", "\n", "", "#"));
    EXPECT_EQ(entries(dict), "whole line: one key=true");
}

TEST(ConfigDictTest, LoadReplacesTheWholeContent) {
    ConfigDict dict;
    dict.load("a: 1\nb: 2");
    dict.load("c: 3");
    EXPECT_EQ(entries(dict), "c=3");
    // Empty text is a successful load of nothing, so it clears the dictionary, unlike a failed
    // loadFrom, which leaves it alone.
    dict.load("");
    EXPECT_EQ(entries(dict), "");
}

TEST(ConfigDictTest, LoadFromReadsAFileAndKeepsTheContentWhenItIsMissing) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("config.dict");
    // Binary content: a NUL byte inside a key is kept.
    const char content[] = "# recorded curve\r\nname: test curve\r\nbin\0ary: x\r\n";
    const char loaded[] = "bin\0ary=x|name=test curve";
    // The explicit length, less one for the terminator, carries the NUL through. A string built
    // from the bare pointer would stop at "bin".
    writeFile(path, std::string(content, sizeof content - 1));
    ConfigDict dict;
    EXPECT_TRUE(dict.loadFrom(path));
    EXPECT_EQ(entries(dict), std::string(loaded, sizeof loaded - 1));

    // A refused file must leave the earlier entries in place, so the same expected content is
    // compared again.
    EXPECT_FALSE(dict.loadFrom(dir.file("missing.dict")));
    EXPECT_EQ(entries(dict), std::string(loaded, sizeof loaded - 1));

    writeFile(path, "a=1;b=2");
    EXPECT_TRUE(dict.loadFrom(path, ";", "="));
    EXPECT_EQ(entries(dict), "a=1|b=2");
}

TEST(ConfigDictTest, LoadFromRefusesADirectorySilently) {
    // A directory opens like a file; reading it used to throw std::ios_base::failure.
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::filesystem::create_directory(dir.file("config.dict"));
    ConfigDict dict;
    // An entry present beforehand shows whether the refused load touched the content.
    dict.load("kept: yes");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Starts as true so that a call that throws, and so never assigns it, also fails the check
    // below.
    bool loaded = true;
    EXPECT_NO_THROW(loaded = dict.loadFrom(dir.file("config.dict")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(loaded);
    EXPECT_EQ(entries(dict), "kept=yes");
}

TEST(ConfigDictTest, LoadFromReadsUpTo64MiBAndRefusesMore) {
    // Line feeds up to the cap, then one entry: the file loads whole at 64 MiB and not a byte
    // more. (Special files, FIFOs and devices: tests/hostile/HostileFilesTest.cpp.)
    const std::size_t capBytes = std::size_t(64) << 20;
    const std::string entry = "last: entry\n";
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("big.dict");
    // The entry takes 12 bytes, so 67108852 line feeds bring the file to exactly 67108864 bytes.
    // Having the entry last proves that the file was read to its end.
    writeFile(path, std::string(capBytes - entry.size(), '\n') + entry);
    ConfigDict dict;
    ASSERT_TRUE(dict.loadFrom(path));
    EXPECT_EQ(entries(dict), "last=entry");

    // The temporary stream closes at the end of this statement, so the extra byte is in the file
    // before loadFrom looks at it.
    std::ofstream(path, std::ios::binary | std::ios::app) << "\n";
    // Replaces "last=entry", so that a load which wrongly succeeded could not be mistaken for kept
    // content.
    dict.load("kept: yes");
    EXPECT_FALSE(dict.loadFrom(path));
    EXPECT_EQ(entries(dict), "kept=yes");
}

TEST(ConfigDictTest, GetReadsTheFirstWordAndFlags) {
    ConfigDict dict;
    // The values hold more than get returns: "a b" yields "a" and "42 x" yields 42, since reading
    // stops at the first white space or at what does not fit the type.
    dict.load("s: a b\nyes: Yes\ntrue: TRUE\none: 1\non: on\ntwo: 2\nn: 42 x\nd: 2.5");
    EXPECT_EQ(dict.get<std::string>("s"), "a");
    EXPECT_EQ(dict.get<std::string>("missing"), "");
    EXPECT_EQ(dict.get<int>("n"), 42);
    EXPECT_EQ(dict.get<int>("missing"), 0);
    EXPECT_EQ(dict.get<double>("d"), 2.5);

    struct Case {
        const char* key;
        bool expected;
    };
    // Only "1", "yes" and "true" in any letter case count as true. "on" and "2" do not, and a
    // missing key reads as false.
    const Case cases[] = {{"yes", true}, {"true", true}, {"one", true},
                          {"on", false}, {"two", false}, {"missing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Both key types are tried, since a string literal and a std::string may select different
        // overloads.
        EXPECT_EQ(dict.get(c.key), c.expected);
        EXPECT_EQ(dict.get(std::string(c.key)), c.expected);
    }
}

TEST(ConfigDictTest, StringConversions) {
    // Empty and const on purpose: the conversions work on their argument alone and need no
    // entries.
    const ConfigDict dict;
    struct WordCase {
        const char* text;
        const char* word;
    };
    const WordCase words[] = {{"a b c", "a"}, {"  x ", "x"}, {"   ", ""}, {"", ""}, {"\tw\n", "w"}};
    for (const WordCase& c : words) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dict.str2X<std::string>(c.text), c.word);
    }
    struct BoolCase {
        const char* text;
        bool expected;
    };
    // The text is compared whole, without trimming or reading it as a number: "yes " and "01" are
    // both false.
    const BoolCase bools[] = {{"true", true},  {"TrUe", true},   {"YES", true},
                              {"1", true},     {"yes ", false},  {"01", false},
                              {"on", false},   {"false", false}, {"", false}};
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dict.str2bool(c.text), c.expected);
    }
}

TEST(ConfigDictTest, SetdefaultKeepsAPresentValue) {
    ConfigDict dict;
    dict.load("k:   spaced  value  ");
    // Returns the whole value with its inner spaces, where get<std::string> would return "spaced"
    // alone. The ends were already trimmed by load.
    EXPECT_EQ(dict.setdefault("k", "other"), "spaced  value");
    EXPECT_EQ(dict.setdefault("new", "v w"), "v w");
    // The first default was stored, so a second one for the same key is ignored.
    EXPECT_EQ(dict.setdefault("new", "again"), "v w");
    EXPECT_EQ(entries(dict), "k=spaced  value|new=v w");
}

TEST(ConfigDictTest, DumpAndSaveAsPutNothingAfterTheLastEntry) {
    ConfigDict empty;
    EXPECT_EQ(empty.dump(), "");

    ConfigDict dict;
    dict.load("b: x\na: 1");
    EXPECT_EQ(dict.dump(), "a: 1\nb: x");
    EXPECT_EQ(dict.dump(";", "="), "a=1;b=x");

    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("saved.dict");
    // Longer than the 9 bytes saved next, so a save that did not truncate the file would leave a
    // visible tail.
    writeFile(path, "old content that is longer than the new one");
    dict.saveAs(path);
    EXPECT_EQ(readFile(path), "a: 1\nb: x");
    // The separator between entries comes first, then the one between key and value, in the same
    // order as for dump.
    dict.saveAs(path, "\r\n", " = ");
    EXPECT_EQ(readFile(path), "a = 1\r\nb = x");

    // A file that cannot be opened is silently not written.
    dict.saveAs(dir.file("no/such/dir/x.dict"));
    // Checks the topmost missing directory: saveAs must not create parents on the way to failing.
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

TEST(ConfigDictTest, SaveAndLoadRoundTrip) {
    ConfigDict dict;
    dict.setdefault("plain", "value");
    dict.setdefault("spaces", "  padded  ");
    dict.setdefault("empty", "");
    dict.setdefault("key:colon", "x");
    dict.setdefault("hash", "a # b");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("round.dict");
    dict.saveAs(path);
    ConfigDict back;
    // "key:colon: x" splits at its first colon on the way back, so it returns as the key "key"
    // with the value "colon: x".
    ASSERT_TRUE(back.loadFrom(path));
    // Empty values come back as "true", values are trimmed, and neither a
    // key with ":" nor a value with "#" survives.
    EXPECT_EQ(entries(back), "empty=true|hash=a|key=colon: x|plain=value|spaces=padded");
}

TEST(ConfigDictTest, ExportToJSONWritesTheDescribedLines) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("out.json");

    ConfigDict empty;
    empty.exportToJSON(path);
    // Even an empty dictionary gives a complete object, with its braces on separate lines and a
    // final line feed.
    EXPECT_EQ(readFile(path), "{\n}\n");

    ConfigDict one;
    one.load("a: 1");
    one.exportToJSON(path);
    EXPECT_EQ(readFile(path), "{\n   \"a\": \"1\"\n}\n");

    ConfigDict two;
    two.load("name: test curve\nb: 2\nutf8: caf\xC3\xA9");
    two.exportToJSON(path);
    // Members come in key order, not load order, with a comma between them and none after the
    // last. Valid UTF-8 is written unescaped.
    EXPECT_EQ(readFile(path),
              "{\n   \"b\": \"2\",\n   \"name\": \"test curve\",\n   \"utf8\": \"caf\xC3\xA9\"\n}\n");

    // A file that cannot be opened is silently not written.
    two.exportToJSON(dir.file("no/such/dir/out.json"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

TEST(ConfigDictTest, ExportToJSONEscapesWhatJSONStringsCannotHold) {
    struct Case {
        std::string value;
        std::string written;  // between the quotes
        std::string parsed;   // what a JSON reader gets back
    };
    const Case cases[] = {
        {"say \"hi\"", "say \\\"hi\\\"", "say \"hi\""},
        {"C:\\dir", "C:\\\\dir", "C:\\dir"},
        {"a\tb\bc\fd", "a\\tb\\bc\\fd", "a\tb\bc\fd"},
        {std::string("\x01\x1F\0z", 4), "\\u0001\\u001f\\u0000z", std::string("\x01\x1F\0z", 4)},
        {"\x7F/", "\x7F/", "\x7F/"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // 2-, 3- and 4-byte sequences
        {"\xFF", "\\u00ff", "\xC3\xBF"},
        {"x\xC3", "x\\u00c3", "x\xC3\x83"},                  // truncated sequence
        {"\xC3(", "\\u00c3(", "\xC3\x83("},                  // bad continuation
        {"\xC0\x80", "\\u00c0\\u0080", "\xC3\x80\xC2\x80"},  // overlong NUL
        {"\xED\xA0\x80", "\\u00ed\\u00a0\\u0080", "\xC3\xAD\xC2\xA0\xC2\x80"},  // surrogate
        {"\xF4\x90\x80\x80", "\\u00f4\\u0090\\u0080\\u0080",
         "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // above U+10FFFF
        {"\x80", "\\u0080", "\xC2\x80"},       // lone continuation byte
    };
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("escaped.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ConfigDict dict;
        dict.setdefault("k", c.value.c_str());
        // setdefault takes a C string: embedded NULs need load.
        if (c.value.find('\0') != std::string::npos) {
            // Replaces the value that setdefault cut off at the NUL. The empty comment marker
            // keeps load from cutting anything out of the value.
            ASSERT_TRUE(dict.load("k: " + c.value, "\n", ":", ""));
        }
        dict.exportToJSON(path);
        const std::string text = readFile(path);
        EXPECT_EQ(text, "{\n   \"k\": \"" + c.written + "\"\n}\n");
        std::map<std::string, std::string> members;
        EXPECT_TRUE(JSONObjectReader(text).read(members)) << text;
        EXPECT_EQ(members["k"], c.parsed);
    }

    // Keys are escaped too, and the whole file stays one valid object.
    ConfigDict dict;
    // The empty marker again turns comments off. Each key or value with a quote, a backslash or a
    // lone high byte must be escaped without upsetting its neighbours.
    dict.load("\"quoted\": 1\nback\\slash: 2\nplain: \"x\"\nhigh\xFE: \xC3\xA9\n", "\n", ":", "");
    dict.exportToJSON(path);
    std::map<std::string, std::string> members;
    ASSERT_TRUE(JSONObjectReader(readFile(path)).read(members)) << readFile(path);
    const std::map<std::string, std::string> expected = {
        {"\"quoted\"", "1"}, {"back\\slash", "2"}, {"plain", "\"x\""}, {"high\xC3\xBE", "\xC3\xA9"}};
    // Comparing the whole map also catches extra or missing members. The lone FE in a key becomes
    // U+00FE, the bytes C3 BE.
    EXPECT_EQ(members, expected);
}

// Each text breaks one rule: a quote that ends the string early, a raw tab, a byte FF with no
// continuation bytes, the unknown escape \d, and a comma after the last member. Without this test
// a too lenient reader could let the export tests pass for nothing.
TEST(ConfigDictTest, JSONCheckerRejectsInvalidText) {
    // The checker used above must itself catch what unescaped output would be.
    const char* invalid[] = {"{\n   \"a\": \"say \"hi\"\"\n}\n", "{\n   \"a\": \"x\ty\"\n}\n",
                             "{\n   \"a\": \"\xFF\"\n}\n", "{\n   \"a\": \"c:\\d\"\n}\n",
                             "{\n   \"a\": \"1\",\n}\n"};
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        std::map<std::string, std::string> members;
        EXPECT_FALSE(JSONObjectReader(text).read(members));
    }
}
