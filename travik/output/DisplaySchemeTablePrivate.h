// The table behind DisplayDevice::create and displayDeviceSchemes() (DisplaySchemes.h): each
// scheme's description together with how the factory makes it.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_OUTPUT_DISPLAYSCHEMETABLEPRIVATE_H
#define TRAVIK_OUTPUT_DISPLAYSCHEMETABLEPRIVATE_H

#include <string>
#include <vector>

#include "travik/foundation/SchemeInfo.h"
#include "travik/foundation/URI.h"

namespace travik {

class DisplayDevice;

namespace detail {

struct DisplayScheme {
    SchemeInfo info;
    // Makes the display of uri; the caller owns it. text is the URI text that create was given
    // (after its default rules), for error messages. Constructor errors propagate.
    DisplayDevice* (*make)(const URI& uri, const std::string& text);
};

// Every display scheme in dispatch order. Built on first use.
const std::vector<DisplayScheme>& displaySchemeTable();

}  // namespace detail
}  // namespace travik

#endif
