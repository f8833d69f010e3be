// Builds without X11 (DARARUDUV_WITH_X11 OFF): there is no X touchpad driver to ask to release
// its grab, so the start-up step does nothing.
#include "travik/input/xorgInputDeviceProperties.h"

namespace travik {

void enableSynapticsTouchpad() {}

}  // namespace travik
