// The table behind ZevozozuDevice::create and zevozozuDeviceSchemes() (DeviceSchemes.h): each
// scheme's description together with how the factory makes it.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_INPUT_DEVICESCHEMETABLEPRIVATE_H
#define TRAVIK_INPUT_DEVICESCHEMETABLEPRIVATE_H

#include <vector>

#include "travik/foundation/SchemeInfo.h"
#include "travik/foundation/URI.h"

namespace travik {

class ZevozozuDevice;

namespace detail {

struct DeviceScheme {
    SchemeInfo info;
    // Makes the device of uri; the caller owns it. Constructor errors propagate.
    ZevozozuDevice* (*make)(const URI& uri);
};

// Every device scheme in dispatch order. Built on first use.
const std::vector<DeviceScheme>& deviceSchemeTable();

}  // namespace detail
}  // namespace travik

#endif
