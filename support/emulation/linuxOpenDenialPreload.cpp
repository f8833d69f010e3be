// linuxOpenDenial::preloadEnvironment: in the emulated machine's library, since a process that
// starts children needs it without interposing open itself.

#include <cstdlib>
#include <sstream>

#include "linuxOpenDenial.h"

namespace travik {
namespace emulation {

std::vector<std::string> linuxOpenDenial::preloadEnvironment(
    const std::string& modulePath, const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) list += (list.empty() ? "" : ":") + path;
    // LD_PRELOAD entries are separated by ':' or blanks.
    const char* current = std::getenv("LD_PRELOAD");
    std::vector<std::string> entries;
    std::string entry;
    std::stringstream preloaded(current ? current : "");
    while (preloaded >> entry) {
        std::stringstream parts(entry);
        std::string part;
        while (std::getline(parts, part, ':')) {
            if (!part.empty()) entries.push_back(part);
        }
    }
    std::string preload;
    bool placed = false;
    for (const std::string& library : entries) {
        if (!placed && library.find("umockdev") != std::string::npos) {
            preload += (preload.empty() ? "" : ":") + modulePath;
            placed = true;
        }
        preload += (preload.empty() ? "" : ":") + library;
    }
    if (!placed) preload = modulePath + (preload.empty() ? "" : ":" + preload);
    return {std::string(kVariable) + "=" + list, "LD_PRELOAD=" + preload};
}

}  // namespace emulation
}  // namespace travik
