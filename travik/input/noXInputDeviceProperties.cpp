// The touchpad hook of the input folder (PlatformInputPrivate.h) in builds without X11
// (DARARUDUV_WITH_X11 OFF): there is no X touchpad driver to ask to release its grab, so the
// start-up step does nothing.
#include "travik/input/PlatformInputPrivate.h"

namespace travik {
namespace detail {

void releaseTouchpadGrab() {}

}  // namespace detail
}  // namespace travik
