// GNOME's mouse settings under Wayland: mutter applies the GSettings keys "speed" (double,
// -1 ... 1) and "accel-profile" ('default', 'flat', 'adaptive') of the schema
// org.gnome.desktop.peripherals.mouse to libinput. Read through GIO in builds with it
// (DARARUDUV_WITH_GIO: linuxGnomeMouseSettings.cpp); without it (noGioGnomeMouseSettings.cpp)
// there is nothing to read.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_LINUXGNOMEMOUSESETTINGSPRIVATE_H
#define TRAVIK_FUNCTIONS_LINUXGNOMEMOUSESETTINGSPRIVATE_H

#include <optional>
#include <string>

#include "travik/functions/SystemLibinputURIPrivate.h"

namespace travik::detail {

// The schema's values (a key never set gives the schema's default, which is libinput's), or
// empty when the schema is not installed, which is not an error: it is looked up in the
// default schema source first. *whyNot (not null) then says what was missing. The speed is
// clamped to [-1, 1] as mutter does; 'default' is adaptive. dpi stays 1000.
std::optional<SystemLibinputSettings> gnomeMouseSettings(std::string* whyNot);

}  // namespace travik::detail

#endif
