// The pointer acceleration of a Wayland session. Every Wayland compositor runs libinput, so
// the answer is libinput's settings; the desktop named by XDG_CURRENT_DESKTOP says where they
// are stored: GNOME's GSettings (linuxGnomeMouseSettingsPrivate.h) when it contains "GNOME",
// KDE's kcminputrc (linuxKdeInputConfigPrivate.h) when it contains "KDE", both (GNOME first)
// when it names neither.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_LINUXDESKTOPPOINTERSETTINGSPRIVATE_H
#define TRAVIK_FUNCTIONS_LINUXDESKTOPPOINTERSETTINGSPRIVATE_H

#include <string>

#include "travik/functions/SystemLibinputURIPrivate.h"

namespace travik::detail {

struct DesktopPointerSettings {
    SystemLibinputSettings settings;  // libinput's defaults when nothing is stored
    // Empty when settings were found; otherwise one line (no newline) naming every place
    // that was tried, for stderr.
    std::string nothingStored;
};

// True when WAYLAND_DISPLAY is set and not empty.
bool underWayland();

// The settings of the session for the device of the event node inputNode (empty when the
// input device has none: KDE's defaults group then applies). dpi is the node's MOUSE_DPI as
// libinput reads it (linuxInputNodePropertiesPrivate.h), else 1000, also when nothing is
// stored. Reads the environment and files; any thread that does not change the environment.
DesktopPointerSettings waylandPointerSettings(const std::string& inputNode);

}  // namespace travik::detail

#endif
