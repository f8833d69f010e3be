/*
 * Turns a URI text into a concrete display and derives pixel density from what that display
 * reports. The shorter create overloads end in the one taking a string and a URICheck, which
 * settles the default text, parses it and lets the first scheme of the same name build the object.
 * getResolution relies on the subclass's getBounds and getSize.
 */
#include "travik/output/DisplayDevice.h"

#include <cmath>
#include <stdexcept>

#include "travik/foundation/DefaultDeviceURIPrivate.h"
#include "travik/foundation/URIValidationPrivate.h"
#include "travik/output/DisplaySchemeTablePrivate.h"

namespace travik {

namespace {
const double kMillimetresPerInch = 25.4;
}  // namespace

DisplayDevice* DisplayDevice::create(std::string uri) {
    return create(std::move(uri), URICheck::lenient);
}

DisplayDevice* DisplayDevice::create(std::string uri, URICheck check) {
    // Replaced before parsing, so the scheme lookup, make and the error message all see the
    // effective text.
    uri = detail::applyDefaultDeviceURI(uri, "DISPLAY_DEVICE");

    URI parsed(uri);
    // "xorgdisplay" and "wayland" are unsupported in builds without their part; "any" tries both.
    for (const detail::DisplayScheme& scheme : detail::displaySchemeTable()) {
        if (scheme.info.name != parsed.scheme) continue;
        // Runs only for a known scheme: an unsupported one gives the runtime_error below even
        // under a strict check.
        detail::reportURIProblems(detail::uriProblems(parsed, scheme.info), check,
                                  "DisplayDevice::create");
        return scheme.make(parsed, uri);
    }
    throw std::runtime_error("Unsupported display device: \"" + uri + "\"");
}

DisplayDevice* DisplayDevice::create(const char* uri) {
    return create(std::string(uri ? uri : ""), URICheck::lenient);
}

DisplayDevice* DisplayDevice::create(const char* uri, URICheck check) {
    return create(std::string(uri ? uri : ""), check);
}

// For example, 1920 by 1080 pixels on 508 by 285.75 mm is 20 by 11.25 inches, which gives 96
// horizontally, vertically and along the diagonal.
double DisplayDevice::getResolution(double* hppi, double* vppi, double*) {
    const Bounds bounds = getBounds(nullptr);
    const Size size = getSize(nullptr);
    const double widthInches = size.width / kMillimetresPerInch;
    const double heightInches = size.height / kMillimetresPerInch;
    if (hppi) *hppi = bounds.width / widthInches;
    if (vppi) *vppi = bounds.height / heightInches;
    const double diagonalInches =
        std::sqrt(widthInches * widthInches + heightInches * heightInches);
    // The pixel diagonal's sum of squares is formed in single precision.
    const float squaredPixels = bounds.width * bounds.width + bounds.height * bounds.height;
    const double diagonalPixels = std::sqrt(static_cast<double>(squaredPixels));
    return diagonalPixels / diagonalInches;
}

void DisplayDevice::setDebugLevel(int) {}
void DisplayDevice::debug(std::ostream&) const {}
DisplayDevice::~DisplayDevice() {}

}  // namespace travik
