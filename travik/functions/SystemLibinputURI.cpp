/*
 * Writes libinput settings into a caller's URI, in place, with real numbers passing through
 * exactDecimal. The rewrite empties the query, so warnIgnoredCoreSettings can find the old keys
 * only if it runs first.
 */
#include "travik/functions/SystemLibinputURIPrivate.h"

#include <cstdio>
#include <iostream>

namespace travik::detail {

std::string exactDecimal(double value) {
    // The longest result, such as -2.2250738585072014e-308, takes 24 characters plus the
    // terminator, so 32 never truncates.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

void rewriteToLibinput(URI& uri, const SystemLibinputSettings& settings) {
    uri.scheme = "libinput";
    uri.opaque.clear();
    uri.path.clear();
    uri.query.clear();
    URI::addQueryArg(uri.query, "profile", settings.profile);
    // The double writer keeps 6 digits: 0.30000001192092896 would come back as 0.3.
    URI::addQueryArg(uri.query, "speed", exactDecimal(settings.speed));
    URI::addQueryArg(uri.query, "dpi", settings.dpi);
    if (settings.pointingStick) URI::addQueryArg(uri.query, "device", std::string("pointingstick"));
    // With one point, or a zero or NaN step, the URI still says profile=custom but carries neither
    // points nor step.
    const bool usableCurve = settings.customPoints.size() >= 2 && settings.customStep > 0.0;
    if (settings.profile == "custom" && usableCurve) {
        std::string points;
        for (double point : settings.customPoints) {
            // Points 0, 0.5 and 1.25 become "0,0.5,1.25".
            if (!points.empty()) points += ',';
            points += exactDecimal(point);
        }
        URI::addQueryArg(uri.query, "points", URI::encode(points, 1));
        URI::addQueryArg(uri.query, "step", exactDecimal(settings.customStep));
    }
}

void resolveToLibinput(URI& uri, const SystemLibinputSettings& settings) {
    // Working on a copy leaves uri untouched if the rewrite throws.
    URI resolved = uri;
    rewriteToLibinput(resolved, settings);
    std::cerr << resolved.asString() << std::endl;
    uri = resolved;
}

void warnIgnoredCoreSettings(const URI& uri, const std::string& why) {
    bool asked = false;
    // After the first key found, || skips the remaining lookups.
    for (const char* key : {"num", "den", "thr"})
        asked = asked || URI::getQueryArg(uri.query, key, static_cast<std::string*>(nullptr));
    if (!asked) return;
    std::cerr << "system: num, den and thr in '" << uri.asString()
              << "' cannot change the motion: " << why << "; ignored" << std::endl;
}

}  // namespace travik::detail
