// The pointer acceleration settings of a libinput stack (an X server with the libinput driver,
// a Wayland compositor) as the "system" scheme finds them, and the 'libinput:' URI that moves
// like them. The platform files (xorgLibinputDriverProperties.cpp,
// linuxDesktopPointerSettings.cpp) fill the settings; this file only writes them.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_SYSTEMLIBINPUTURIPRIVATE_H
#define TRAVIK_FUNCTIONS_SYSTEMLIBINPUTURIPRIVATE_H

#include <string>
#include <vector>

#include "travik/foundation/URI.h"

namespace travik::detail {

// libinput's own defaults: adaptive, speed 0, 1000 dpi (no MOUSE_DPI property).
struct SystemLibinputSettings {
    std::string profile = "adaptive";  // "adaptive", "flat" or "custom"
    double speed = 0.0;                // -1 ... 1; a float32 from X, widened exactly
    int dpi = 1000;                    // the device's resolution in counts per inch
    // The custom profile's motion curve: output speeds every stepUnits apart. Written only
    // when the profile is "custom" and the curve is usable (two points or more, a step > 0).
    std::vector<double> customPoints;
    double customStep = 0.0;
    bool pointingStick = false;  // libinput's pointing-stick filter ("device=pointingstick")
};

// Makes uri 'libinput:?profile=..&speed=..&dpi=..' (with "device=pointingstick" for a pointing
// stick, and "points" and "step" for a usable custom curve); opaque, path and query are
// replaced, the fragment stays. Speed, points and step are written with 17 significant digits,
// so they load back as the same doubles (a float32 speed of 0.3 stays 0.30000001192092896).
void rewriteToLibinput(URI& uri, const SystemLibinputSettings& settings);

// The decimal text of value that reads back as the same double (%.17g).
std::string exactDecimal(double value);

// rewriteToLibinput, and the result on stderr (so that a log shows what runs).
void resolveToLibinput(URI& uri, const SystemLibinputSettings& settings);

// One stderr line when the "system" query holds "num", "den" or "thr", which a libinput stack
// does not apply; why says what accelerates instead.
void warnIgnoredCoreSettings(const URI& uri, const std::string& why);

}  // namespace travik::detail

#endif
