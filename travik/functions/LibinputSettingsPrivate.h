// The query of a "libinput:" URI (LibinputFunction.h) read into the filter's settings, with
// what cannot be used as given. Shared by the function, which reports the problems on stderr
// and goes on with the repaired values, and by the strict URI check, which refuses them.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_LIBINPUTSETTINGSPRIVATE_H
#define TRAVIK_FUNCTIONS_LIBINPUTSETTINGSPRIVATE_H

#include <string>
#include <vector>

#include "travik/functions/LibinputFilterPrivate.h"

namespace travik::detail {

// The defaults of the keys, as the scheme table lists them.
constexpr double kLibinputDefaultSpeed = 0.0;
constexpr int kLibinputDefaultDpi = 1000;
constexpr int kLibinputDefaultTrackers = 2;
constexpr double kLibinputDefaultMultiplier = 1.0;

struct LibinputSettingsRead {
    // The values to use: a speed or trackers out of range clamped, a NaN speed, an unknown
    // profile or device and a multiplier not above 0 at their defaults, dpi 0 or less as 1000,
    // a refused curve replaced by the identity.
    LibinputFilterSettings settings;
    // One text per unusable value, naming the key and the value:
    //   "speed 2 is outside -1 ... 1, clamped to 1"
    std::vector<std::string> problems;
    // Those of problems that the scheme table's types and ranges do not express (a refused
    // curve, a multiplier not above 0), for the strict check to add.
    std::vector<std::string> beyondTable;
};

LibinputSettingsRead readLibinputSettings(const std::string& query);

// The points text as getURI writes it: the values with 17 significant digits, separated by
// commas.
std::string libinputPointsText(const std::vector<double>& points);

}  // namespace travik::detail

#endif
