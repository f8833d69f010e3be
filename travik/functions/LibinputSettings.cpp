/*
 * Reads the query of a libinput URI into filter settings, repairing what cannot be used and
 * collecting texts about it. readLibinputSettings starts from the defaults and takes the keys one
 * after another, through a Reader that refers to the query and the result. readSpeed, readTrackers
 * and readCurve assign to the settings last, so their early returns leave the default in place.
 * libinputPointsText is the way back for a curve, writing the list that readCurve splits.
 */
#include "travik/functions/LibinputSettingsPrivate.h"

#include <cmath>
#include <cstdlib>

#include "travik/foundation/URI.h"

namespace travik::detail {

namespace {

// The whole text as one number (blanks around it allowed); false for anything else.
bool readNumber(const std::string& text, double* value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    *value = std::strtod(begin, &end);
    // Nothing consumed means no number, as for an empty text. After the number only spaces may
    // follow: '1.5 ' is read, '1.5x' is not. strtod also accepts nan and inf, so callers must
    // check for them.
    if (end == begin) return false;
    while (*end == ' ') ++end;
    return *end == '\0';
}

// Refers to readLibinputSettings' argument and local result, so it must not outlive that call.
struct Reader {
    const std::string& query;
    LibinputSettingsRead& read;

    void problem(const std::string& text, bool beyondTable = false) {
        read.problems.push_back(text);
        if (beyondTable) read.beyondTable.push_back(text);
    }

    // The key's text when present; a value that is not a number is a problem.
    bool number(const char* key, double* value) {
        std::string text;
        if (!URI::getQueryArg(query, key, &text)) return false;
        if (readNumber(text, value)) return true;
        problem(std::string(key) + " '" + text + "' is not a number, the default is used");
        return false;
    }

    bool text(const char* key, std::string* value) { return URI::getQueryArg(query, key, value); }
};

void readSpeed(Reader& reader, LibinputFilterSettings& settings) {
    double speed = kLibinputDefaultSpeed;
    if (!reader.number("speed", &speed)) return;
    // NaN must be caught before the range test: it compares false with both bounds and would pass
    // as in range. Infinities are clamped there like other values.
    if (std::isnan(speed)) {
        reader.problem("speed NaN is not a number in -1 ... 1, 0 is used");
        return;
    }
    if (speed < -1.0 || speed > 1.0) {
        const double clamped = speed < -1.0 ? -1.0 : 1.0;
        reader.problem("speed " + exactDoubleText(speed) + " is outside -1 ... 1, clamped to " +
                       exactDoubleText(clamped));
        speed = clamped;
    }
    settings.speed = speed;
}

void readTrackers(Reader& reader, LibinputFilterSettings& settings) {
    int trackers = kLibinputDefaultTrackers;
    std::string text;
    if (!reader.text("trackers", &text)) return;
    URI::getQueryArg(reader.query, "trackers", &trackers);
    // The bounds come from LibinputTrackers but the message spells out 2 ... 16, so they must
    // change together.
    const int low = LibinputTrackers::kMinimumEntries, high = LibinputTrackers::kMaximumEntries;
    if (trackers < low || trackers > high) {
        const int clamped = trackers < low ? low : high;
        reader.problem("trackers '" + text + "' is outside 2 ... 16, clamped to " +
                       std::to_string(clamped));
        trackers = clamped;
    }
    settings.trackers = trackers;
}

// Builds the curve in a local object, so a refusal leaves the identity in the settings. With
// points alone the step stays 1: 0,2,3 then gives output speed 3 at input speed 2.
void readCurve(Reader& reader, LibinputFilterSettings& settings) {
    std::string pointsText;
    const bool hasPoints = reader.text("points", &pointsText);
    LibinputCurve curve;
    double step = curve.stepUnitsPerMs;
    const bool hasStep = reader.number("step", &step);
    if (!hasPoints && !hasStep) return;
    if (hasPoints) {
        curve.points.clear();
        std::string::size_type start = 0;
        while (true) {
            // Each pass takes the text up to the next comma or the end, so '0,1,' has an empty
            // third item, which readNumber refuses.
            const std::string::size_type comma = pointsText.find(',', start);
            const std::string item = pointsText.substr(
                start, comma == std::string::npos ? std::string::npos : comma - start);
            double point = 0;
            if (!readNumber(item, &point)) {
                reader.problem("points '" + pointsText + "': '" + item +
                                   "' is not a number; the identity curve is used",
                               true);
                return;
            }
            curve.points.push_back(point);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    curve.stepUnitsPerMs = step;
    // The loop limits neither count nor range; libinputCurveProblem judges points and step
    // together.
    const std::string refused = libinputCurveProblem(curve);
    if (!refused.empty()) {
        reader.problem("curve points '" + pointsText + "' step " + exactDoubleText(step) + ": " +
                           refused + "; the identity curve is used",
                       true);
        return;
    }
    settings.curve = curve;
}

}  // namespace

std::string libinputPointsText(const std::vector<double>& points) {
    std::string text;
    for (double point : points) {
        if (!text.empty()) text += ',';
        text += exactDoubleText(point);
    }
    return text;
}

LibinputSettingsRead readLibinputSettings(const std::string& query) {
    LibinputSettingsRead read;
    LibinputFilterSettings& settings = read.settings;
    Reader reader{query, read};

    std::string text;
    // An empty value counts as absent and adds no problem.
    if (reader.text("profile", &text) && !text.empty()) {
        if (text == "adaptive")
            settings.profile = LibinputProfile::adaptive;
        else if (text == "flat")
            settings.profile = LibinputProfile::flat;
        else if (text == "custom")
            settings.profile = LibinputProfile::custom;
        else
            reader.problem("profile '" + text +
                           "' is not adaptive, flat or custom; adaptive is used");
    }
    readSpeed(reader, settings);
    // Replaced without a problem text, unlike a speed or trackers out of range.
    if (URI::getQueryArg(query, "dpi", &settings.dpi) && settings.dpi <= 0)
        settings.dpi = kLibinputDefaultDpi;  // libinput's assumption without MOUSE_DPI
    readTrackers(reader, settings);
    readCurve(reader, settings);
    // text may still hold the profile's value; it is looked at only when the device key was found.
    if (reader.text("device", &text) && !text.empty()) {
        if (text == "mouse")
            settings.device = LibinputDeviceKind::mouse;
        else if (text == "pointingstick")
            settings.device = LibinputDeviceKind::pointingStick;
        else
            reader.problem("device '" + text + "' is not mouse or pointingstick; mouse is used");
    }
    double multiplier = kLibinputDefaultMultiplier;
    if (reader.number("multiplier", &multiplier)) {
        // Infinity is above 0, so the comparison alone would let it in.
        if (std::isfinite(multiplier) && multiplier > 0)
            settings.multiplier = multiplier;
        else
            reader.problem("multiplier " + exactDoubleText(multiplier) +
                               " is not finite and above 0; 1 is used",
                           true);
    }
    return read;
}

}  // namespace travik::detail
