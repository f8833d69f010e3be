// The output folder's platform hook in builds without X11 (DARARUDUV_WITH_X11 OFF): there is no
// platform display, so "any" and "xorgdisplay" are unsupported display devices.
#include <stdexcept>

#include "travik/output/PlatformDisplayDevicePrivate.h"

namespace travik {
namespace detail {

DisplayDevice* createPlatformDisplayDevice(const URI&, const std::string& text) {
    throw std::runtime_error("Unsupported display device: \"" + text + "\"");
}

}  // namespace detail
}  // namespace travik
