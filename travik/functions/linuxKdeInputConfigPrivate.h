// KDE Plasma's pointer settings under Wayland: KWin keeps them in kcminputrc (in the user's
// configuration directory), per device in the group
//   [Libinput][<vendor id>][<product id>][<device name>]   (ids in decimal)
// and as defaults in [Libinput][Defaults][Pointer], with the keys PointerAcceleration (the
// speed, "-0.400") and PointerAccelerationProfile (libinput's profile bit: 1 flat, 2
// adaptive). Those group names are not valid GKeyFile groups, so the small part of KConfig's
// format that holds them is read here: "[a][b]" group lines, "key=value" lines (a "[$..]"
// suffix of the key is ignored), "#" comments, blank lines.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_LINUXKDEINPUTCONFIGPRIVATE_H
#define TRAVIK_FUNCTIONS_LINUXKDEINPUTCONFIGPRIVATE_H

#include <optional>
#include <string>

#include "travik/functions/SystemLibinputURIPrivate.h"

namespace travik::detail {

// Who the settings are for; a device that udev does not know has no group of its own.
struct KdeDeviceIdentity {
    int vendorId = 0;
    int productId = 0;
    std::string name;
};

// The settings that the text of a kcminputrc holds for device (null: the defaults only), each
// key taken from the device's group, else from the defaults group. Empty when neither group
// sets either key. The speed is clamped to [-1, 1] as KWin does; a profile other than 1 or 2
// reads as adaptive, libinput's default. dpi stays 1000 (the caller knows the device).
std::optional<SystemLibinputSettings> kdePointerSettings(const std::string& kcminputrcText,
                                                   const KdeDeviceIdentity* device);

// The path of the user's kcminputrc: $XDG_CONFIG_HOME/kcminputrc, or $HOME/.config/kcminputrc
// when XDG_CONFIG_HOME is unset or empty; empty when neither variable is set.
std::string kcminputrcPath();

}  // namespace travik::detail

#endif
