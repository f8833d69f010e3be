// The query readers and writers on an arbitrary query and key. Input: the key up to the first
// line feed, then the query. Properties: every typed reader finds exactly the keys the string
// reader finds; removeQueryArg leaves no readable occurrence; an encoded value appended with
// addQueryArg to a query without the key reads back unchanged.

#include <string>

#include "FuzzHarness.h"
#include "travik/foundation/URI.h"

using travik::URI;
using travik::fuzz::check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    travik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    travik::fuzz::InputReader input(data, size);
    const std::string key = input.until('\n');
    const std::string query = input.rest();

    std::string value;
    const bool present = URI::getQueryArg(query, key, &value);
    check(present == URI::getQueryArg(query, key, static_cast<std::string*>(nullptr)),
          "the presence test agrees with the string reader");
    bool b = false;
    int i = 0;
    unsigned int u = 0;
    unsigned long ul = 0;
    float f = 0;
    double d = 0;
    check(URI::getQueryArg(query, key, &b) == present, "bool reader finds the same keys");
    check(URI::getQueryArg(query, key, &i) == present, "int reader finds the same keys");
    check(URI::getQueryArg(query, key, &u) == present, "unsigned reader finds the same keys");
    check(URI::getQueryArg(query, key, &ul) == present, "unsigned long reader finds the same keys");
    check(URI::getQueryArg(query, key, &f) == present, "float reader finds the same keys");
    check(URI::getQueryArg(query, key, &d) == present, "double reader finds the same keys");

    // The writers' forms of the values just read.
    std::string written;
    URI::addQueryArg(written, "b", b ? 1 : 0);
    URI::addQueryArg(written, "i", i);
    URI::addQueryArg(written, "d", d);
    URI::addQueryArg(written, "f", static_cast<double>(f));
    URI::addQueryArg(written, "flag");

    std::string removed = query;
    URI::removeQueryArg(removed, key);
    // A key holding "&" or "=" is no single argument: the properties below are about keys as
    // the library uses them (non-empty words).
    if (!key.empty() && key.find_first_of("&=") == std::string::npos) {
        check(!URI::getQueryArg(removed, key, static_cast<std::string*>(nullptr)),
              "removeQueryArg leaves no readable occurrence",
              "key '" + key + "', query '" + query + "' -> '" + removed + "'");
        std::string appended = removed;
        URI::addQueryArg(appended, key, URI::encode(value, 1));
        std::string readBack;
        check(URI::getQueryArg(appended, key, &readBack) && readBack == value,
              "an encoded value appended after removal reads back", appended);
    }
    return 0;
}
