// URI: the configuration value of every device and transfer function.
//
// A text such as 'dummy:?cpi=800&hz=125' is split into nine components by a
// small, lenient parser that never validates, never decodes what it stores
// and never fails. Query values are percent-decoded only when they are read
// with getQueryArg; encoding happens only when a caller asks for it.
//
// A plain value without locking: one thread may modify a URI at a time; the
// const operations only read.

#ifndef TRAVIK_FOUNDATION_URI_H
#define TRAVIK_FOUNDATION_URI_H

#include <iosfwd>
#include <string>

namespace travik {

class URI {
public:
    // Components, stored exactly as they appear in the loaded text.
    std::string scheme;    // text before the first ":"; empty for a relative URI
    std::string opaque;    // between 'scheme:' and "?" when the rest does not begin with "/"
    std::string user;      // user part of the authority
    std::string password;  // password part of the authority
    std::string host;      // host part of the authority
    int port;              // port of the authority; 0 means none
    std::string path;      // path of the hierarchical form
    std::string query;     // text after "?", still percent-encoded
    std::string fragment;  // text after "#" (recognised only after a "?")

    // Empty value: every string empty, port 0.
    URI() : port(0) {}

    // Empty value, then load(text).
    URI(std::string text) : port(0) { load(text); }

    // Replaces the whole value by the parse of text. Accepts any text.
    void load(const std::string& text);

    // The text form; loading it gives back an equivalent value.
    std::string asString() const;

    // Makes every string empty and port 0.
    void clear();

    // True iff all eight strings are empty and port is 0.
    bool isEmpty() const;

    // Empties user, password, query and fragment; keeps scheme, opaque,
    // host, port and path.
    void generalize();

    // True iff scheme, opaque, host, port and path are byte-wise equal
    // (user, password, query and fragment are ignored).
    bool resemble(const URI& other) const;

    // All nine members equal.
    bool operator==(const URI& other) const;
    bool operator!=(const URI& other) const { return !(*this == other); }

    // Writes a multi-line dump of the components to out, one flushed line
    // each. The password is never written: its line shows "********" when a
    // password is set and nothing when it is empty.
    void debug(std::ostream& out) const;

    // ---- Static helpers on query strings and arbitrary text ----
    // All of them are pure functions of their arguments (any thread).

    // Character classes for encode's mask: a byte whose class bit is set
    // is copied, every other byte is written as %XX (upper-case hex).
    //   1: letters, digits and ! $ ' ( ) * , - . _
    //   2: space " # % < > [ \ ] ^ ` { | } ~
    //   4: & + / : ; = ? @
    // Control bytes and bytes 0x80..0xFF belong to no class: always escaped.
    static std::string encode(const std::string& text, int mask);

    // Percent-decoding: "+" gives a space, "%hl" gives one byte (a non-hex
    // h gives a NUL byte, a non-hex l gives the value of h alone). Never
    // reads past the end: a truncated escape at the end is decoded as if
    // the missing characters were non-hexadecimal.
    static std::string decode(const std::string& text);

    // Looks up key in query ('k=v&k2&...'). A key matches when it starts
    // the query or follows "&" and is followed by "=", "&" or the end. The
    // first match wins. On a match stores the decoded value ("" for a key
    // without "=") into *value if value is not null and returns true;
    // returns false when the key is absent. key must be non-empty (an empty
    // key is never found).
    static bool getQueryArg(const std::string& query, const std::string& key,
                            std::string* value);

    // Typed readers. When the key is absent they return false and leave
    // *value untouched; otherwise they convert the decoded value (which may
    // be empty) and return true. value must not be null. Trailing text after
    // the number is ignored.
    //  bool: lower-cased; "" and "true" are true, "false" false, any other
    //        text is read as a decimal integer, true iff its low 32 bits are
    //        non-zero ("yes" is false, "2" true).
    //  int / unsigned int: automatic base (0x hex, leading 0 octal), low 32
    //        bits of the 64-bit result. unsigned long: same base rules.
    //  double: as strtod reads it; float: that double rounded to float.
    //        Text without a number gives 0.
    static bool getQueryArg(const std::string& query, const std::string& key, bool* value);
    static bool getQueryArg(const std::string& query, const std::string& key, int* value);
    static bool getQueryArg(const std::string& query, const std::string& key, unsigned int* value);
    static bool getQueryArg(const std::string& query, const std::string& key, unsigned long* value);
    static bool getQueryArg(const std::string& query, const std::string& key, float* value);
    static bool getQueryArg(const std::string& query, const std::string& key, double* value);

    // Writers: append "&" if query is non-empty, then key, then (for the
    // valued forms) "=" and the value. The string value is appended as it
    // is (not encoded: encode it first when needed); an int is written in
    // decimal; a double as a default-formatted stream writes it (%g-like,
    // 6 significant digits: 0.6875, 1e-07, 2), except that a positive
    // exponent has no "+", which the readers would decode as a space
    // (1234567 gives 1.23457e06, which reads back as 1.23457e+06). Existing
    // occurrences of key are not checked. Modify query in place and return
    // it. Other arithmetic types must be cast to int or double.
    static std::string& addQueryArg(std::string& query, const std::string& key);
    static std::string& addQueryArg(std::string& query, const std::string& key, std::string value);
    static std::string& addQueryArg(std::string& query, const std::string& key, int value);
    static std::string& addQueryArg(std::string& query, const std::string& key, double value);

    // Removes every matching occurrence of key (matched as by getQueryArg)
    // together with its "=value" part and the "&" that follows the value.
    // Removing the last argument leaves the "&" before it ('a=1&b=2'
    // without b is 'a=1&'). Modifies query in place and returns it. An
    // empty key removes nothing.
    static std::string& removeQueryArg(std::string& query, const std::string& key);
};

// Writes uri.asString() to out.
std::ostream& operator<<(std::ostream& out, const URI& uri);

}  // namespace travik

#endif
