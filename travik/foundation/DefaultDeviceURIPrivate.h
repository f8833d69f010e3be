// The default rule that the device factories (ZevozozuDevice::create, DisplayDevice::create)
// share. Private to the library's implementation files (not installed).

#ifndef TRAVIK_FOUNDATION_DEFAULTDEVICEURIPRIVATE_H
#define TRAVIK_FOUNDATION_DEFAULTDEVICEURIPRIVATE_H

#include <cstdlib>
#include <string>

namespace travik {
namespace detail {

// The URI text a factory works with: an empty text, or one that contains "default:" anywhere,
// is replaced by the environment variable `variable` (empty when unset); a text that is still
// empty becomes "any:?debugLevel=1", the first device of the system.
inline std::string applyDefaultDeviceURI(std::string text, const char* variable) {
    if (text.empty() || text.find("default:") != std::string::npos) {
        const char* fromEnvironment = std::getenv(variable);
        text = fromEnvironment ? fromEnvironment : "";
    }
    if (text.empty()) text = "any:?debugLevel=1";
    return text;
}

}  // namespace detail
}  // namespace travik

#endif
