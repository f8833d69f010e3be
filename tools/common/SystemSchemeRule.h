// SystemSchemeRule: the tools never change the X server by themselves. A "system:" function
// URI with any key other than "server" sets the server's pointer acceleration when it is made,
// and the setting outlives the program; these helpers find such URIs, also inside a
// subpixel's transFunc and in the lines of a composition's chain file, so that dararuduv-plot
// can refuse them and dararuduv-monitor can ask for --apply-system. It also says under which
// displays a tool's default function is "system:".

#ifndef TRAVIK_TOOLS_SYSTEMSCHEMERULE_H
#define TRAVIK_TOOLS_SYSTEMSCHEMERULE_H

#include <string>

namespace travik {

// The first "system:" URI within the function URI text whose query would set the X server,
// or "" when there is none (a plain "system:" or "system:?server=1.21" only reads it).
std::string serverSettingURI(const std::string& functionText);

class DisplayDevice;

// Whether "system:" (the session's own pointer acceleration) is the right default function on
// display: an X display or a Wayland one, that is a real session rather than a dummy.
bool systemFunctionSuits(const DisplayDevice& display);

}  // namespace travik

#endif
