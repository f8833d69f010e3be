#include "travik/functions/TransferFunction.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "travik/functions/FunctionSchemeTablePrivate.h"
#include "travik/functions/PlatformFunctionSchemes.h"
#include "travik/functions/SaturatingConversionsPrivate.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

namespace travik {

namespace {
// The reference units of the normalised functions: a common office mouse
// and the classic desktop display.
const double kReferenceCpi = 400.0;
const double kReferencePpi = 96.0;
}  // namespace

std::list<std::string> TransferFunction::schemes() { return detail::listedFunctionSchemes(); }

TransferFunction* TransferFunction::create(URI& uri, ZevozozuDevice* input,
                                           DisplayDevice* output) {
    // Rewriting schemes ("system", "osx", "windows") are rewritten in uri
    // before the dispatch, which then sees "xorg" or "interp".
    resolvePlatformFunctionScheme(uri, input, output);

    // The dispatch, in the table's order (exact, case-sensitive comparisons).
    for (const detail::FunctionScheme& scheme : detail::functionSchemeTable())
        if (scheme.make && scheme.info.name == uri.scheme) return scheme.make(uri, input, output);
    throw std::runtime_error("Unsupported function: " + uri.asString());
}

TransferFunction* TransferFunction::create(std::string uri, ZevozozuDevice* input,
                                           DisplayDevice* output) {
    if (uri.empty()) {
        const char* fromEnvironment = std::getenv("ZEVOZOZU_FUNCTION");
        if (fromEnvironment) uri = fromEnvironment;
    }
    if (uri.empty())
        throw std::runtime_error("Can't create a TransferFunction from an empty URI...");
    URI parsed(uri);
    return create(parsed, input, output);
}

TransferFunction* TransferFunction::create(const char* uri, ZevozozuDevice* input,
                                           DisplayDevice* output) {
    return create(std::string(uri ? uri : ""), input, output);
}

void TransferFunction::setDebugLevel(int) {}
void TransferFunction::debug(std::ostream&) const {}
TransferFunction::~TransferFunction() {}

void TransferFunction::normalizeInput(int* dx, int* dy, ZevozozuDevice* input) const {
    const double factor = inputNormalizationFactor(input);
    if (factor != 1.0) {
        *dx = truncatePixels(*dx * factor);
        *dy = truncatePixels(*dy * factor);
    }
}

void TransferFunction::normalizeOutput(int* dx, int* dy, DisplayDevice* output) const {
    const double factor = outputNormalizationFactor(output);
    if (factor != 1.0) {
        *dx = truncatePixels(*dx * factor);
        *dy = truncatePixels(*dy * factor);
    }
}

double TransferFunction::inputNormalizationFactor(ZevozozuDevice* input) const {
    double defaultValue = kReferenceCpi;
    const double factor = kReferenceCpi / input->getResolution(&defaultValue);
    return std::isfinite(factor) && factor > 0 ? factor : 1.0;
}

double TransferFunction::outputNormalizationFactor(DisplayDevice* output) const {
    double defaultValue = kReferencePpi;
    const double factor = output->getResolution(nullptr, nullptr, &defaultValue) / kReferencePpi;
    return std::isfinite(factor) && factor > 1.0 ? factor : 1.0;
}

int TransferFunction::floorPixels(float scaled, float* remainder) {
    return detail::floorWithRemainder(scaled, remainder);
}

int TransferFunction::truncatePixels(double value) { return detail::truncateToInt(value); }

}  // namespace travik
