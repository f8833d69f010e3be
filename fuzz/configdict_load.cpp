// ConfigDict::load on arbitrary text, with the default separators or with separators taken
// from the input. Input: a mode byte; with bit 0 set, the pair separators, key/value separators
// and comment marker follow, each ended by a NUL byte; then the text. Properties: load accepts
// everything; the dump of a dictionary loaded with the defaults is, after one round, a fixed
// point of load and dump (unless it has the empty key); setdefault keeps a present value.

#include <string>

#include "FuzzHarness.h"
#include "travik/foundation/ConfigDict.h"

using travik::ConfigDict;
using travik::fuzz::check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    travik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    travik::fuzz::InputReader input(data, size);
    const int mode = input.byte();
    std::string pairseps = ConfigDict::defkvpairseps;
    std::string kvseps = ConfigDict::defkvseps;
    std::string comment = ConfigDict::defcomment;
    if (mode & 1) {
        pairseps = input.until('\0');
        kvseps = input.until('\0');
        comment = input.until('\0');
    }
    const std::string text = input.rest();

    ConfigDict dict;
    check(dict.load(text, pairseps, kvseps, comment), "load always returns true");
    const std::string dump = dict.dump();
    dict.dump(";", "=");

    // A key of the text (its first line up to the first separator) read every way.
    ConfigDict probe;
    probe.load(text.substr(0, text.find_first_of("\r\n")));
    const std::string someKey = probe.dump().substr(0, probe.dump().find(": "));
    dict.get<std::string>(someKey);
    dict.get<int>(someKey);
    dict.get<double>(someKey);
    dict.get(someKey);
    dict.get(someKey.c_str());
    dict.str2bool(text);
    const std::string stored = dict.get<std::string>(someKey);
    ConfigDict copy = dict;
    const std::string kept = copy.setdefault(someKey, "fallback");
    check(copy.setdefault(someKey, "other") == kept, "setdefault keeps a present value");

    // The empty key is written as ": value", which loads as the key "value": like keys with
    // ":" and values with "#", it does not survive a round.
    if (!(mode & 1) && dump.compare(0, 1, ":") != 0) {
        ConfigDict first;
        first.load(dump);
        ConfigDict second;
        second.load(first.dump());
        check(second.dump() == first.dump(), "load and dump reach a fixed point in one round",
              first.dump() + "\n--- became ---\n" + second.dump());
    }
    return 0;
}
