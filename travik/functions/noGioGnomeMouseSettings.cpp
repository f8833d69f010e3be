// Builds without GIO (DARARUDUV_WITH_GIO OFF): GNOME's settings cannot be read, so "system:"
// under a GNOME Wayland session finds none and runs libinput's defaults.
#include "travik/functions/linuxGnomeMouseSettingsPrivate.h"

namespace travik::detail {

std::optional<SystemLibinputSettings> gnomeMouseSettings(std::string* whyNot) {
    *whyNot = "GSettings not readable (built without GIO)";
    return std::nullopt;
}

}  // namespace travik::detail
