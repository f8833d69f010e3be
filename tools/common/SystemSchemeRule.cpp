/*
 * Searches a function URI for a "system:" part that would set the server, by recursion through
 * nested functions and chain files, and tells from a display's scheme whether it belongs to a
 * session.
 */
#include "SystemSchemeRule.h"

#include <fstream>

#include "travik/travik.h"

namespace travik {

namespace {

// As deep as the library follows chain files.
std::string findAtDepth(const URI& uri, int depth) {
    // The bound also ends the search in a chain file that names itself.
    if (depth > Composition::maxChainDepth) return "";
    if (uri.scheme == "system") {
        std::string settings = uri.query;
        // The key is removed from a copy: "server=1.21" leaves nothing, so the URI only reads,
        // while any key left over returns the full URI.
        URI::removeQueryArg(settings, "server");
        return settings.empty() ? "" : uri.asString();
    }
    if (uri.scheme == "subpixel") {
        std::string inner;
        if (URI::getQueryArg(uri.query, "transFunc", &inner))
            return findAtDepth(URI(URI::decode(inner)), depth + 1);
    }
    if (uri.scheme == "composition") {
        const std::string name = uri.opaque.empty() ? uri.path : uri.opaque;
        std::ifstream file(name.c_str());
        std::string line;
        while (file.good() && !name.empty()) {
            std::getline(file, line);
            if (line.empty()) continue;
            const std::string found = findAtDepth(URI(line), depth + 1);
            if (!found.empty()) return found;
        }
    }
    return "";
}

}  // namespace

std::string serverSettingURI(const std::string& functionText) {
    return findAtDepth(URI(functionText), 0);
}

bool systemFunctionSuits(const DisplayDevice& display) {
    const std::string scheme = display.getURI(false).scheme;
    return scheme == "xorgdisplay" || scheme == "wayland";
}

}  // namespace travik
