// URI::encode and URI::decode. Input: a mask byte, then the text. Properties: decoding the
// class-1 encoding gives the text back; an encoding holds only the bytes of the mask's classes
// and "%XX" escapes; decoding never lengthens a text.

#include <cctype>
#include <string>

#include "FuzzHarness.h"
#include "travik/foundation/URI.h"

using travik::URI;
using travik::fuzz::check;

namespace {

// Characters a mask lets through unescaped (the classes of URI::encode).
bool passes(unsigned char c, int mask) {
    static const std::string marks1 = "!$'()*,-._";
    static const std::string marks2 = " \"#%<>[\\]^`{|}~";
    static const std::string marks4 = "&+/:;=?@";
    if (std::isalnum(c) || marks1.find(static_cast<char>(c)) != std::string::npos)
        return mask & 1;
    if (c != 0 && marks2.find(static_cast<char>(c)) != std::string::npos) return mask & 2;
    if (c != 0 && marks4.find(static_cast<char>(c)) != std::string::npos) return mask & 4;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    travik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    travik::fuzz::InputReader input(data, size);
    const int mask = input.byte() & 7;
    const std::string text = input.rest();

    check(URI::decode(URI::encode(text, 1)) == text, "decode(encode(t, 1)) == t");

    const std::string encoded = URI::encode(text, mask);
    std::size_t expected = 0;
    for (unsigned char c : text) expected += passes(c, mask) ? 1 : 3;
    check(encoded.size() == expected, "one byte or one escape per byte");
    for (std::size_t k = 0; k < encoded.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(encoded[k]);
        if (c == '%' && k + 2 < encoded.size() &&
            std::isxdigit(static_cast<unsigned char>(encoded[k + 1])) &&
            std::isxdigit(static_cast<unsigned char>(encoded[k + 2]))) {
            k += 2;  // an escape (a "%" the mask lets through is followed by the same digits)
            continue;
        }
        check(passes(c, mask), "only escapes and bytes of the mask's classes", encoded);
    }

    check(URI::decode(text).size() <= text.size(), "decoding never lengthens");
    return 0;
}
