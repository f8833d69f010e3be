// The output folder's X11 hook in builds without X11 (DARARUDUV_WITH_X11 OFF): there is no X
// display, so "xorgdisplay" is an unsupported display device and "any" does not try X.
#include "travik/output/PlatformDisplayDevicePrivate.h"

namespace travik {
namespace detail {

bool platformHasXorgDisplay() { return false; }

DisplayDevice* createXorgDisplayDevice(const URI&) { return nullptr; }

}  // namespace detail
}  // namespace travik
