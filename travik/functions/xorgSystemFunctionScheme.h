// The "system" function scheme: the pointer acceleration that moves the user's own pointer, as
// the function that emulates it. TransferFunction::create rewrites a 'system:' URI with it
// before it dispatches (it is the function table's "system" resolver, FunctionSchemes.h); in a
// build without X11 there is none and "system:" is an unsupported function.
//
// The first of these that applies decides:
//   1. Wayland (WAYLAND_DISPLAY set and not empty): the compositor runs libinput, configured by
//      the desktop that XDG_CURRENT_DESKTOP names: GNOME's GSettings (schema
//      org.gnome.desktop.peripherals.mouse, keys "speed" and "accel-profile"; read only in
//      builds with GIO, DARARUDUV_WITH_GIO) when it contains "GNOME", KDE's kcminputrc
//      ($XDG_CONFIG_HOME, else $HOME/.config; the input device's own group, then
//      [Libinput][Defaults][Pointer]) when it contains "KDE", both, GNOME first, when it
//      names neither.
//        'system:'  -> libinput:?profile=adaptive&speed=0.25&dpi=1000
//      When neither holds settings (no schema, no file, no keys) the result is libinput's
//      defaults, 'libinput:?profile=adaptive&speed=0&dpi=..', after one stderr line that names
//      every place tried. The X server is not asked (XWayland's pointer control moves nothing).
//   2. An X server whose slave pointer carries the libinput driver's "libinput Accel Speed"
//      and "libinput Accel Profile Enabled": the one whose "Device Node" is the input device's
//      node (the path of an 'input:/dev/input/event5' URI), else the first such pointer.
//        'system:'  -> libinput:?profile=flat&speed=0.30000001192092896&dpi=800
//      The speed is the property's float32, widened exactly; the profile is the first enabled
//      flag (adaptive, flat, custom); a custom profile adds "points" and "step" from the
//      driver's motion curve, else its fallback curve, when one has two points or more and a
//      step above 0.
//   3. Otherwise the X server's core pointer acceleration:
//        'system:'          -> xorg:?num=N&den=D&thr=T  (the server's current values)
//        'system:?num=3'    -> the server is first set to 3/D above T, then read back
//
// In 1 and 2, dpi is the node's MOUSE_DPI udev property read as libinput reads it (the marked
// entry, else the last; 1000 when it is missing or malformed), else 1000. "num", "den" and
// "thr" cannot change what moves there: they are named on stderr and not set. The libinput
// URIs write the speed (and the curve) with 17 significant digits so that it loads back as the
// same double; their opaque part, path and query are replaced, the fragment stays.
//
// Defined only in builds with X11 (DARARUDUV_WITH_X11).

#ifndef TRAVIK_FUNCTIONS_XORGSYSTEMFUNCTIONSCHEME_H
#define TRAVIK_FUNCTIONS_XORGSYSTEMFUNCTIONSCHEME_H

#include "travik/foundation/URI.h"

namespace travik {

class ZevozozuDevice;
class DisplayDevice;

// Rewrites the "system" URI uri in place as the header describes; the resolved text and a
// newline go to stderr, after any warning. input (may be null) names the event node that
// picks the device; without one the first matching device counts. The X server is that of
// output when output describes itself as 'xorgdisplay:<name>' with a non-empty name, else
// the default display (DISPLAY), also when output is null.
// Core path (3): when uri's query is non-empty, "num", "den" and "thr" (int; an absent key
// keeps the server's value) are first set on the server, which changes the pointer
// acceleration of every client of that server; this happens even when the query holds none
// of the three keys. "server" (XorgFunction.h) is kept, after them, and alone does not count
// as a non-empty query. Every other query argument is dropped; the other members of uri stay.
// Without an X server that can be opened (and not under Wayland) it throws
// std::runtime_error "xorgSystemPointerAcceleration: can't open display", writes nothing and
// leaves uri unchanged. Opens and closes its own X connections within the call; any thread
// that does not change the environment meanwhile.
void resolveSystemFunctionScheme(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

}  // namespace travik

#endif
