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

// The values the user stored, or empty when there are none: when the schema is not installed
// (looked up in the default schema source first, so that this is not an error) and when
// neither key holds a value of the user (the schema's defaults are libinput's, and a machine
// that does not run GNOME may well have the schema). *whyNot (not null) then says what was
// missing. A key missing from the schema or of another type than the schema of today keeps
// libinput's default. The speed is clamped to [-1, 1] as mutter does; 'default' is adaptive.
// dpi stays 1000.
std::optional<SystemLibinputSettings> gnomeMouseSettings(std::string* whyNot);

}  // namespace travik::detail

#endif
