#include "travik/functions/TransferFunction.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "travik/functions/Composition.h"
#include "travik/functions/ConstantFunction.h"
#include "travik/functions/Interpolation.h"
#include "travik/functions/NaiveConstantFunction.h"
#include "travik/functions/PlatformFunctionSchemes.h"
#include "travik/functions/SigmoidFunction.h"
#include "travik/functions/SubPixelFunction.h"
#include "travik/functions/XorgFunction.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

namespace travik {

namespace {
// The reference units of the normalised functions: a common office mouse
// and the classic desktop display.
const double kReferenceCpi = 400.0;
const double kReferencePpi = 96.0;
}  // namespace

std::list<std::string> TransferFunction::schemes() {
    return {"system", "xorg", "subpixel", "constant", "interpolation", "naive", "sigmoid",
            "composition"};
}

TransferFunction* TransferFunction::create(URI& uri, ZevozozuDevice* input,
                                           DisplayDevice* output) {
    // Platform schemes ("system", "osx", "windows") are rewritten in uri
    // before the dispatch, which then sees "xorg" or "interp".
    resolvePlatformFunctionScheme(uri, input, output);

    // The dispatch, in this order (exact, case-sensitive comparisons).
    const std::string& scheme = uri.scheme;
    if (scheme == "xorg") return new XorgFunction(uri, input, output);
    if (scheme == "interp") return new Interpolation(uri, input, output);
    if (scheme == "subpixel") return new SubPixelFunction(uri, input, output);
    if (scheme == "constant") return new ConstantFunction(uri, input, output);
    if (scheme == "naive") return new NaiveConstantFunction(uri, input, output);
    if (scheme == "sigmoid") return new SigmoidFunction(uri, input, output);
    if (scheme == "composition") return new Composition(uri, input, output);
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

// float(INT_MAX) rounds up to 2^31, so the valid range is [-2^31, 2^31).
int TransferFunction::floorPixels(float scaled, float* remainder) {
    const float whole = std::floor(scaled);
    if (!(whole >= -2147483648.0f && whole < 2147483648.0f)) {  // also false for NaN
        *remainder = 0;
        if (!std::isfinite(whole)) return 0;
        return whole > 0 ? INT_MAX : INT_MIN;
    }
    // whole is exactly float(pixels): taking the remainder from it keeps the
    // conversions off the chain that carries the remainder to the next event.
    *remainder = scaled - whole;
    return static_cast<int>(whole);
}

int TransferFunction::truncatePixels(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT_MAX;
    if (value <= -2147483649.0) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace travik
