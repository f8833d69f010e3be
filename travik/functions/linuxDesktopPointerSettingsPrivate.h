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

#include "travik/foundation/URI.h"
#include "travik/functions/SystemLibinputURIPrivate.h"

namespace travik {
class ZevozozuDevice;
}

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

// The event node that the input device is bound to ("input:/dev/input/event5" gives
// "/dev/input/event5"), or "" (no device, or one of another scheme).
std::string inputNodeOf(ZevozozuDevice* input);

// Under Wayland, rewrites the "system" URI uri into the compositor's libinput acceleration for
// input (waylandPointerSettings), with the lines on stderr the "system" scheme writes, and
// returns true; otherwise leaves uri alone and returns false. Any thread that does not change
// the environment.
bool resolveSystemUnderWayland(URI& uri, ZevozozuDevice* input);

}  // namespace travik::detail

#endif
