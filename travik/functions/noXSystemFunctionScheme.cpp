// Builds without X11 (DARARUDUV_WITH_X11 OFF): "system" is the Wayland compositor's libinput
// acceleration under Wayland (linuxDesktopPointerSettingsPrivate.h); elsewhere there is no
// desktop acceleration to read, and "system:" is refused as an unsupported function, the URI
// left as it was.
#include <stdexcept>

#include "travik/functions/PlatformFunctionSchemesPrivate.h"
#include "travik/functions/linuxDesktopPointerSettingsPrivate.h"

namespace travik::detail {

namespace {

void resolveWithoutX(URI& uri, ZevozozuDevice* input, DisplayDevice*) {
    if (!resolveSystemUnderWayland(uri, input))
        throw std::runtime_error("Unsupported function: " + uri.asString());
}

}  // namespace

PlatformSchemeResolver systemSchemeResolver() { return &resolveWithoutX; }

}  // namespace travik::detail
