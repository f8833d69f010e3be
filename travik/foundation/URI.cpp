#include "travik/foundation/URI.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <sstream>

namespace travik {

namespace {

// Cuts text at its first character that belongs to delimiters. With a
// delimiter at p, head gets the first p characters, which are erased from
// text together with the delimiter unless keepDelimiter is set. Without a
// delimiter, text is kept as it is when keepOnNoMatch is set; otherwise it
// all moves into head.
void split(std::string& text, const char* delimiters, std::string& head,
           bool keepDelimiter, bool keepOnNoMatch) {
    std::string::size_type p = text.find_first_of(delimiters);
    if (p != std::string::npos) {
        head = text.substr(0, p);
        text.erase(0, keepDelimiter ? p : p + 1);
    } else if (!keepOnNoMatch) {
        head = text;
        text.clear();
    }
}

// Decimal integer as strtol reads it (blanks, sign, stops at a non-digit).
long decimalValue(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

// Low 32 bits of a 64-bit integer, as a signed int (two's complement).
int low32(uint64_t v) {
    uint32_t low = static_cast<uint32_t>(v);
    return low <= INT32_MAX ? static_cast<int>(low)
                            : static_cast<int>(static_cast<int64_t>(low) - 4294967296LL);
}

// Character class bit of a byte for encode (0: always escaped).
int charClass(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return 1;
    switch (c) {
    case '!': case '$': case '\'': case '(': case ')': case '*': case ',':
    case '-': case '.': case '_':
        return 1;
    case ' ': case '"': case '#': case '%': case '<': case '>': case '[':
    case '\\': case ']': case '^': case '`': case '{': case '|': case '}':
    case '~':
        return 2;
    case '&': case '+': case '/': case ':': case ';': case '=': case '?':
    case '@':
        return 4;
    default:
        return 0;
    }
}

// Value of a hexadecimal digit, or -1.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether the occurrence of a key that starts at p and ends before e is a
// query argument: at the start or after "&", followed by "=", "&" or the end.
bool isArgument(const std::string& query, std::string::size_type p, std::string::size_type e) {
    const bool starts = p == 0 || query[p - 1] == '&';
    const bool ends = e == query.size() || query[e] == '=' || query[e] == '&';
    return starts && ends;
}

// Position just after the first occurrence of key that matches as a query
// argument; npos when there is none.
std::string::size_type findArgument(const std::string& query, const std::string& key,
                                    std::string::size_type from) {
    while (from < query.size()) {
        std::string::size_type p = query.find(key, from);
        if (p == std::string::npos) return std::string::npos;
        std::string::size_type e = p + key.size();
        if (isArgument(query, p, e)) return e;
        from = e;
    }
    return std::string::npos;
}

}  // namespace

void URI::load(const std::string& text) {
    clear();
    std::string s = text;

    std::string::size_type colon = s.find(':');
    if (colon != std::string::npos) {
        scheme = s.substr(0, colon);
        s.erase(0, colon + 1);
    }

    if (!s.empty() && s[0] == '/') {
        if (s.size() > 1 && s[1] == '/') {
            s.erase(0, 2);
            std::string authority;
            split(s, "/?", authority, true, false);
            if (!authority.empty()) {
                std::string::size_type at = authority.find('@');
                if (at != std::string::npos) {
                    std::string userinfo = authority.substr(0, at);
                    authority.erase(0, at + 1);
                    std::string::size_type c = userinfo.find(':');
                    if (c != std::string::npos) {
                        user = userinfo.substr(0, c);
                        password = userinfo.substr(c + 1);
                    } else {
                        user = userinfo;
                    }
                }
                std::string::size_type c = authority.find(':');
                if (c != std::string::npos) {
                    host = authority.substr(0, c);
                    port = low32(static_cast<uint64_t>(decimalValue(authority.substr(c + 1))));
                } else {
                    host = authority;
                }
            }
        }
    } else if (!scheme.empty()) {
        split(s, "?", opaque, false, false);
        split(s, "#", query, false, false);
        fragment = s;
        return;
    }

    split(s, "?", path, false, false);
    split(s, "#", query, false, false);
    fragment = s;
}

std::string URI::asString() const {
    std::string authority = user;
    if (!password.empty()) authority += ":" + password;
    if (!user.empty() || !password.empty()) authority += "@";
    authority += host;
    if (port != 0) authority += ":" + std::to_string(port);

    std::string result;
    if (!scheme.empty()) result += scheme + ":";
    if (!opaque.empty()) {
        result += opaque;
    } else {
        if (!authority.empty()) result += "//" + authority;
        result += path;
    }
    if (!query.empty()) result += "?" + query;
    if (!fragment.empty()) result += "#" + fragment;
    return result;
}

void URI::clear() {
    scheme.clear();
    opaque.clear();
    user.clear();
    password.clear();
    host.clear();
    port = 0;
    path.clear();
    query.clear();
    fragment.clear();
}

bool URI::isEmpty() const {
    return scheme.empty() && opaque.empty() && user.empty() && password.empty() &&
           host.empty() && port == 0 && path.empty() && query.empty() && fragment.empty();
}

void URI::generalize() {
    user.clear();
    password.clear();
    query.clear();
    fragment.clear();
}

bool URI::resemble(const URI& other) const {
    return scheme == other.scheme && opaque == other.opaque && host == other.host &&
           port == other.port && path == other.path;
}

bool URI::operator==(const URI& other) const {
    return scheme == other.scheme && opaque == other.opaque && user == other.user &&
           password == other.password && host == other.host && port == other.port &&
           path == other.path && query == other.query && fragment == other.fragment;
}

void URI::debug(std::ostream& out) const {
    out << "Kind     : " << (scheme.empty() ? "RELATIVE " : "ABSOLUTE ")
        << (opaque.empty() ? "" : "OPAQUE ") << std::endl;
    if (!scheme.empty()) out << "Scheme   : " << scheme << std::endl;
    if (!opaque.empty()) {
        out << "OPAQUE   : " << opaque << std::endl;
    } else {
        out << "User     : " << user << std::endl;
        // Never the password itself: debug output ends up in logs.
        out << "Password : " << (password.empty() ? "" : "********") << std::endl;
        out << "Host     : " << host << std::endl;
        out << "Port     : " << port << std::endl;
        out << "Path     : " << path << std::endl;
    }
    out << "Query    : " << query << std::endl;
    out << "Fragment : " << fragment << std::endl;
    out.flush();
}

std::ostream& operator<<(std::ostream& out, const URI& uri) {
    return out << uri.asString();
}

std::string URI::encode(const std::string& text, int mask) {
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (charClass(c) & mask) {
            result += ch;
        } else {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 0x0F];
        }
    }
    return result;
}

std::string URI::decode(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    const std::string::size_type n = text.size();
    for (std::string::size_type i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '+') {
            result += ' ';
        } else if (c == '%') {
            // Missing characters at the end count as non-hexadecimal.
            int h = i + 1 < n ? hexValue(text[i + 1]) : -1;
            int l = i + 2 < n ? hexValue(text[i + 2]) : -1;
            if (h < 0) result += '\0';
            else if (l < 0) result += static_cast<char>(h);
            else result += static_cast<char>(16 * h + l);
            i += 2;  // the loop stops when this passes the end
        } else {
            result += c;
        }
    }
    return result;
}

bool URI::getQueryArg(const std::string& query, const std::string& key, std::string* value) {
    if (query.empty() || key.empty()) return false;
    std::string::size_type e = findArgument(query, key, 0);
    if (e == std::string::npos) return false;
    if (value == nullptr) return true;
    value->clear();
    if (e == query.size() || query[e] != '=') return true;
    std::string::size_type amp = query.find('&', e + 1);
    std::string raw = amp == std::string::npos ? query.substr(e + 1)
                                               : query.substr(e + 1, amp - e - 1);
    *value = decode(raw);
    return true;
}

bool URI::getQueryArg(const std::string& query, const std::string& key, bool* value) {
    std::string text;
    if (!getQueryArg(query, key, &text)) return false;
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (text.empty() || text == "true") *value = true;
    else if (text == "false") *value = false;
    else *value = low32(static_cast<uint64_t>(decimalValue(text))) != 0;
    return true;
}

bool URI::getQueryArg(const std::string& query, const std::string& key, int* value) {
    std::string text;
    if (!getQueryArg(query, key, &text)) return false;
    *value = low32(static_cast<uint64_t>(std::strtol(text.c_str(), nullptr, 0)));
    return true;
}

bool URI::getQueryArg(const std::string& query, const std::string& key, unsigned int* value) {
    std::string text;
    if (!getQueryArg(query, key, &text)) return false;
    *value = static_cast<unsigned int>(std::strtoul(text.c_str(), nullptr, 0));
    return true;
}

bool URI::getQueryArg(const std::string& query, const std::string& key, unsigned long* value) {
    std::string text;
    if (!getQueryArg(query, key, &text)) return false;
    *value = std::strtoul(text.c_str(), nullptr, 0);
    return true;
}

namespace {

// Rounds a double to single precision as IEEE arithmetic does, including values beyond the
// float range ("1e39" becomes infinity): a plain conversion of such a value is undefined in C++.
float narrowToFloat(double d) {
    // Halfway between FLT_MAX and the next power of two: from here on, rounding to nearest
    // (ties to even, and FLT_MAX is odd) gives infinity.
    const double overflow = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    if (d >= overflow) return std::numeric_limits<float>::infinity();
    if (d <= -overflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

}  // namespace

bool URI::getQueryArg(const std::string& query, const std::string& key, float* value) {
    std::string text;
    if (!getQueryArg(query, key, &text)) return false;
    *value = narrowToFloat(std::strtod(text.c_str(), nullptr));
    return true;
}

bool URI::getQueryArg(const std::string& query, const std::string& key, double* value) {
    std::string text;
    if (!getQueryArg(query, key, &text)) return false;
    *value = std::strtod(text.c_str(), nullptr);
    return true;
}

std::string& URI::addQueryArg(std::string& query, const std::string& key) {
    if (!query.empty()) query += "&";
    query += key;
    return query;
}

std::string& URI::addQueryArg(std::string& query, const std::string& key, std::string value) {
    addQueryArg(query, key);
    query += "=";
    query += value;
    return query;
}

std::string& URI::addQueryArg(std::string& query, const std::string& key, int value) {
    return addQueryArg(query, key, std::to_string(value));
}

std::string& URI::addQueryArg(std::string& query, const std::string& key, double value) {
    std::ostringstream out;
    out << value;
    // The readers decode "+" as a space, so "1.23457e+06" would read back as 1.23457: the
    // exponent's redundant "+" is left out ("1.23457e06"), which strtod reads as meant.
    std::string text = out.str();
    const std::string::size_type plus = text.find("e+");
    if (plus != std::string::npos) text.erase(plus + 1, 1);
    return addQueryArg(query, key, text);
}

std::string& URI::removeQueryArg(std::string& query, const std::string& key) {
    if (key.empty()) return query;
    // Every match is removed; the search restarts from the same place
    // because removal shifts what follows to where the match was.
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type p = query.find(key, start);
        if (p == std::string::npos) break;
        std::string::size_type e = p + key.size();
        if (!isArgument(query, p, e)) {
            start = e;
            continue;
        }
        if (e < query.size() && query[e] == '=') {
            std::string::size_type amp = query.find('&', e);
            if (amp != std::string::npos) query.erase(e, amp - e + 1);
            else query.erase(e);
        }
        query.erase(p, key.size());
    }
    return query;
}

}  // namespace travik
