// The output folder's Wayland hook in builds without Wayland (DARARUDUV_WITH_WAYLAND OFF): there
// is no Wayland display, so "wayland" is an unsupported display device and "any" does not try
// Wayland.
#include "travik/output/PlatformDisplayDevicePrivate.h"

namespace travik {
namespace detail {

bool platformHasWaylandDisplay() { return false; }

DisplayDevice* createWaylandDisplayDevice(const URI&) { return nullptr; }

}  // namespace detail
}  // namespace travik
