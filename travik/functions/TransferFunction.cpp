#include "travik/functions/TransferFunction.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <stdexcept>

#include "travik/foundation/URIValidationPrivate.h"
#include "travik/functions/CompositionBudgetPrivate.h"
#include "travik/functions/FunctionSchemeTablePrivate.h"
#include "travik/functions/FunctionURIValidationPrivate.h"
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

// The check of the outermost create running on this thread, null outside one.
thread_local const URICheck* enclosingCheck = nullptr;

// Makes check the enclosing one for the calls made while it lives (restores the previous one).
class EnclosingCheck {
public:
    explicit EnclosingCheck(URICheck check) : check(check), previous(enclosingCheck) {
        enclosingCheck = &this->check;
    }
    ~EnclosingCheck() { enclosingCheck = previous; }
    EnclosingCheck(const EnclosingCheck&) = delete;
    EnclosingCheck& operator=(const EnclosingCheck&) = delete;

private:
    const URICheck check;
    const URICheck* const previous;
};
}  // namespace

std::list<std::string> TransferFunction::schemes() { return detail::listedFunctionSchemes(); }

TransferFunction* TransferFunction::create(URI& uri, ZevozozuDevice* input,
                                           DisplayDevice* output) {
    return create(uri, input, output, URICheck::lenient);
}

TransferFunction* TransferFunction::create(URI& uri, ZevozozuDevice* input, DisplayDevice* output,
                                           URICheck check) {
    // The outermost call checks the whole URI, inner functions and chain lines included; the
    // calls that the constructors below make for those take its mode and check only what can
    // be seen once a function is made.
    const bool outermost = enclosingCheck == nullptr;
    const URICheck effective = outermost ? check : *enclosingCheck;
    if (outermost) {
        std::vector<std::string> problems = detail::functionURIProblems(uri, check);
        // Set-up problems are those of a function that could be made: an unsupported scheme
        // is reported as such, below.
        if (check == URICheck::strict && detail::isTabledFunctionScheme(uri.scheme))
            for (const std::string& problem : detail::setUpProblems(input, output))
                problems.push_back(problem);
        detail::reportURIProblems(problems, check, "TransferFunction::create");
    }
    const EnclosingCheck scope(effective);

    // A composition reading its chain file bounds what its lines build, nested or wrapped.
    detail::countChainFunction();
    // Rewriting schemes ("system", "osx", "windows") are rewritten in uri
    // before the dispatch, which then sees "xorg" or "interp".
    resolvePlatformFunctionScheme(uri, input, output);

    // The dispatch, in the table's order (exact, case-sensitive comparisons).
    for (const detail::FunctionScheme& scheme : detail::functionSchemeTable()) {
        if (!scheme.make || scheme.info.name != uri.scheme) continue;
        std::unique_ptr<TransferFunction> made(scheme.make(uri, input, output));
        if (effective == URICheck::strict) {
            const std::string problem = detail::madeFunctionProblem(*made);
            if (!problem.empty()) throw std::invalid_argument(problem);
        }
        return made.release();
    }
    throw std::runtime_error("Unsupported function: " + uri.asString());
}

TransferFunction* TransferFunction::create(std::string uri, ZevozozuDevice* input,
                                           DisplayDevice* output) {
    return create(std::move(uri), input, output, URICheck::lenient);
}

TransferFunction* TransferFunction::create(std::string uri, ZevozozuDevice* input,
                                           DisplayDevice* output, URICheck check) {
    if (uri.empty()) {
        const char* fromEnvironment = std::getenv("ZEVOZOZU_FUNCTION");
        if (fromEnvironment) uri = fromEnvironment;
    }
    if (uri.empty())
        throw std::runtime_error("Can't create a TransferFunction from an empty URI...");
    URI parsed(uri);
    return create(parsed, input, output, check);
}

TransferFunction* TransferFunction::create(const char* uri, ZevozozuDevice* input,
                                           DisplayDevice* output) {
    return create(std::string(uri ? uri : ""), input, output, URICheck::lenient);
}

TransferFunction* TransferFunction::create(const char* uri, ZevozozuDevice* input,
                                           DisplayDevice* output, URICheck check) {
    return create(std::string(uri ? uri : ""), input, output, check);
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
