/*
 * Cuts a fuzz input into values, aborts on a broken property, and decides which URI texts may
 * reach the library's factories. A target runs initialize() first, because the filters resolve an
 * empty text through the environment variables set there. The device and display filters judge a
 * single scheme. The function filter instead descends through nested functions and chain-file
 * lines, passing down a depth count and a set of visited files that bound the recursion.
 */
#include "FuzzHarness.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>
#include <streambuf>

#include "travik/foundation/URI.h"

namespace travik {
namespace fuzz {

std::uint8_t InputReader::byte() { return pos_ < size_ ? data_[pos_++] : 0; }

int InputReader::smallInt(int range) {
    // The modulo maps a byte onto 2 * range + 1 values: for range 3, byte 9 gives 9 % 7 - 3 = -1.
    // An exhausted input reads as byte 0 and so gives -range. Above range 127 the span exceeds
    // what one byte can hold, and the top values are never produced.
    const int span = 2 * range + 1;
    return static_cast<int>(byte() % span) - range;
}

std::string InputReader::until(char delimiter) {
    std::string text;
    while (pos_ < size_) {
        const char c = static_cast<char>(data_[pos_++]);
        if (c == delimiter) break;
        text += c;
    }
    return text;
}

std::string InputReader::rest() {
    std::string text;
    // pos_ never passes size_, so the subtraction cannot wrap.
    if (pos_ < size_) text.assign(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return text;
}

void check(bool holds, const char* property, const std::string& detail) {
    if (holds) return;
    // Written through stdio because initialize() redirects std::cerr to a buffer that discards
    // everything.
    std::fprintf(stderr, "property broken: %s\n%s\n", property, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {

// Swallows what the library writes to std::cerr and std::clog.
class NullBuffer : public std::streambuf {
protected:
    // Returning eof would signal failure and set the stream's badbit, so a call with eof answers 0
    // instead.
    int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// What the factories fall back on for an empty (or "default:") text: dummy objects, so that
// the fallback itself is fuzzed without reaching the machine.
const char* const kDefaultDevice = "dummy:?cpi=800&hz=500";
const char* const kDefaultDisplay = "dummy:?bw=1920&bh=1080&w=508&h=285.75";
const char* const kDefaultFunction = "constant:?cdgain=2";

std::string withEnvironmentFallback(std::string text, const char* variable) {
    // "default:" counts anywhere in the text, and the whole text is then replaced. An unset
    // variable yields an empty string, which the device and display filters refuse.
    if (text.empty() || text.find("default:") != std::string::npos) {
        const char* value = std::getenv(variable);
        text = value ? value : "";
    }
    return text;
}

bool hasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// The outer text has depth 0, so eight nested levels are examined and a ninth is refused.
bool safeFunction(const std::string& text, const std::string& allowedChainFile,
                  std::set<std::string>& chainsSeen, int depth) {
    // Deeper nesting than this is not worth the filter's time; the library sees no input
    // then.
    if (depth > 8) return false;
    const std::string resolved = text.empty() ? withEnvironmentFallback(text, "ZEVOZOZU_FUNCTION")
                                              : text;
    const URI uri(resolved);
    if (uri.scheme == "system") return false;
    if (uri.scheme == "subpixel") {
        std::string inner;
        URI::getQueryArg(uri.query, "transFunc", &inner);
        // The inner URI is percent-encoded inside the outer query, so each level is decoded once
        // before its scheme is judged.
        return safeFunction(URI::decode(inner), allowedChainFile, chainsSeen, depth + 1);
    }
    if (uri.scheme == "interp" || uri.scheme == "osx" || uri.scheme == "windows") {
        std::string name;
        URI::getQueryArg(uri.query, "f", &name);
        const std::string directory = uri.opaque.empty() ? uri.path : uri.opaque;
        // C file calls stop at a NUL, so the name opened could be shorter than the one checked.
        return !hasNul(name) && !hasNul(directory);
    }
    if (uri.scheme == "composition") {
        const std::string file = uri.opaque.empty() ? uri.path : uri.opaque;
        if (file.empty()) return true;
        // The paths are compared as text: another spelling of the same file is refused.
        if (allowedChainFile.empty() || file != allowedChainFile) return false;
        // The chain file itself: every line as the composition reads it.
        if (!chainsSeen.insert(file).second) return true;  // already being checked
        std::ifstream in(file);
        std::string line;
        // A file that cannot be opened gives no lines and passes.
        while (in.good()) {
            std::getline(in, line);
            if (line.empty()) continue;
            if (!safeFunction(line, allowedChainFile, chainsSeen, depth + 1)) return false;
        }
        return true;
    }
    return true;
}

}  // namespace

void initialize() {
    check(platformGuardActive(), "the platform guard replaces udev_new and XOpenDisplay",
          "link PlatformGuard.cpp into the fuzz executable and export its symbols");
    // Static because both streams keep the pointer after this function returns.
    static NullBuffer nothing;
    std::cerr.rdbuf(&nothing);
    std::clog.rdbuf(&nothing);
    setenv("ZEVOZOZU_DEVICE", kDefaultDevice, 1);
    setenv("DISPLAY_DEVICE", kDefaultDisplay, 1);
    setenv("ZEVOZOZU_FUNCTION", kDefaultFunction, 1);
    // No X server by name either (the guard already refuses every connection).
    unsetenv("DISPLAY");
    // Time stamp conversions read UTC through the local-time functions of the C library.
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new TZ now; localtime_r need not reread it.
    tzset();
}

bool isSafeDeviceURI(const std::string& text) {
    const std::string resolved = withEnvironmentFallback(text, "ZEVOZOZU_DEVICE");
    if (resolved.empty()) return false;  // "any:?debugLevel=1"
    const URI uri(resolved);
    return uri.scheme != "any" && uri.scheme != "input" && uri.scheme != "replay";
}

bool isSafeDisplayURI(const std::string& text) {
    const std::string resolved = withEnvironmentFallback(text, "DISPLAY_DEVICE");
    if (resolved.empty()) return false;
    const URI uri(resolved);
    return uri.scheme != "any" && uri.scheme != "xorgdisplay";
}

bool hasAmbiguousTextForm(const URI& uri) {
    const bool authorityWritten = !uri.user.empty() || !uri.password.empty() ||
                                  !uri.host.empty() || uri.port != 0;
    if (uri.scheme.empty() && uri.asString().find(':') != std::string::npos) return true;
    if (uri.query.empty() && !uri.fragment.empty()) return true;
    if (uri.opaque.empty() && uri.user.empty() && uri.password.empty() &&
        uri.host.find('@') != std::string::npos)
        return true;
    // With path "//x" and no authority, "x" would be read back as the host. Comparing from
    // position 0 also works for paths shorter than two characters.
    return uri.opaque.empty() && !authorityWritten && uri.path.compare(0, 2, "//") == 0;
}

bool isSafeFunctionURI(const std::string& text, const std::string& allowedChainFile) {
    // A fresh set for each call keeps the verdict independent of texts checked earlier.
    std::set<std::string> chainsSeen;
    return safeFunction(text, allowedChainFile, chainsSeen, 0);
}

}  // namespace fuzz
}  // namespace travik
