// How the bindings tell a URI that names nothing the library can make (a caller's mistake:
// Java's IllegalArgumentException, Python's ValueError) from a failure to make what it names
// (no X server, an unreadable file). The factories' own messages for the first begin with
// "Unsupported " (ZevozozuDevice, DisplayDevice and TransferFunction::create) or say that a
// function URI is empty.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FOUNDATION_FACTORYERRORSPRIVATE_H
#define TRAVIK_FOUNDATION_FACTORYERRORSPRIVATE_H

#include <cstring>
#include <string>

namespace travik::detail {

// True for the factories' messages of a URI that names nothing they can make.
inline bool isURIArgumentError(const std::string& message) {
    static const char* const kPrefixes[] = {"Unsupported ",
                                            "Can't create a TransferFunction from an empty URI"};
    for (const char* prefix : kPrefixes) {
        if (message.compare(0, std::strlen(prefix), prefix) == 0) return true;
    }
    return false;
}

}  // namespace travik::detail

#endif
