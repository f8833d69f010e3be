#include "travik/functions/FunctionURIValidationPrivate.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "travik/foundation/URIValidationPrivate.h"
#include "travik/functions/Composition.h"
#include "travik/functions/FunctionSchemeTablePrivate.h"
#include "travik/functions/Interpolation.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

namespace travik::detail {

namespace {

const SchemeInfo* findScheme(const std::string& name) {
    for (const FunctionScheme& scheme : functionSchemeTable())
        if (scheme.info.name == name) return &scheme.info;
    return nullptr;
}

void append(std::vector<std::string>* to, const std::vector<std::string>& problems,
            const std::string& prefix) {
    for (const std::string& problem : problems) to->push_back(prefix + problem);
}

// Pairs of keys whose first must not exceed the second; the function warns "Error Gmin > Gmax
// !!!!" and goes on, which the check says in its own words.
void orderedPair(const URI& uri, const char* lowKey, const char* highKey,
                 std::vector<std::string>* problems) {
    std::string lowText, highText;
    double low = 0, high = 0;
    if (!URI::getQueryArg(uri.query, lowKey, &lowText) ||
        !URI::getQueryArg(uri.query, highKey, &highText))
        return;
    URI::getQueryArg(uri.query, lowKey, &low);
    URI::getQueryArg(uri.query, highKey, &high);
    if (low > high)
        problems->push_back(uri.scheme + ": " + lowKey + " " + lowText + " is above " + highKey +
                            " " + highText);
}

std::vector<std::string> problemsAtDepth(const URI& uri, URICheck check, int depth);

// Each non-empty line of the chain file, as Composition reads it.
void chainFileProblems(const URI& uri, URICheck check, int depth,
                       std::vector<std::string>* problems) {
    const std::string name = uri.opaque.empty() ? uri.path : uri.opaque;
    if (name.empty() || name.find('\0') != std::string::npos ||
        depth >= Composition::maxChainDepth)
        return;
    std::ifstream file(name.c_str());
    std::string line;
    int number = 0;
    while (file.good()) {
        std::getline(file, line);
        ++number;
        if (line.empty()) continue;
        std::ostringstream prefix;
        prefix << "composition: " << name << " line " << number << " '" << line << "': ";
        append(problems, problemsAtDepth(URI(line), check, depth + 1), prefix.str());
    }
}

std::vector<std::string> problemsAtDepth(const URI& uri, URICheck check, int depth) {
    const SchemeInfo* scheme = findScheme(uri.scheme);
    if (!scheme) return {};
    const SchemeInfo* becomes = scheme->becomes.empty() ? nullptr : findScheme(scheme->becomes);
    SelfReported selfReported;
    if (check == URICheck::lenient) {
        selfReported.valueKeys = {"server"};  // XorgFunction: unknown server "..."
        selfReported.requiredKeys = true;     // Unsupported function: subpixel:...
    }
    std::vector<std::string> problems = uriProblems(uri, *scheme, becomes, selfReported);

    if (uri.scheme == "sigmoid" && check == URICheck::strict) {
        orderedPair(uri, "gmin", "gmax", &problems);
        orderedPair(uri, "v1", "v2", &problems);
    } else if (uri.scheme == "subpixel") {
        // Encoded twice: the reader decodes once, SubPixelFunction once more.
        std::string text;
        if (URI::getQueryArg(uri.query, "transFunc", &text)) {
            const std::string inner = URI::decode(text);
            append(&problems, problemsAtDepth(URI(inner), check, depth + 1),
                   "subpixel: transFunc '" + inner + "': ");
        }
    } else if (uri.scheme == "composition") {
        chainFileProblems(uri, check, depth, &problems);
    }
    return problems;
}

std::string numberText(double value) {
    if (std::isnan(value)) return "NaN";
    std::ostringstream text;
    text << value;
    return text.str();
}

void requirePositive(const std::string& object, const char* what, double value,
                     const char* unit, const char* remedy, std::vector<std::string>* problems) {
    if (std::isfinite(value) && value > 0) return;
    problems->push_back(object + ": " + what + " " + numberText(value) + " " + unit +
                        " is not finite and above 0 (" + remedy + ")");
}

}  // namespace

bool isTabledFunctionScheme(const std::string& scheme) { return findScheme(scheme) != nullptr; }

std::vector<std::string> functionURIProblems(const URI& uri, URICheck check) {
    return problemsAtDepth(uri, check, 0);
}

std::vector<std::string> setUpProblems(ZevozozuDevice* input, DisplayDevice* output) {
    std::vector<std::string> problems;
    if (input) {
        const std::string object = "device '" + input->getURI(false, false).asString() + "'";
        requirePositive(object, "resolution", input->getResolution(), "cpi", "set cpi", &problems);
        requirePositive(object, "report rate", input->getUpdateFrequency(), "Hz", "set hz",
                        &problems);
    }
    if (output) {
        const std::string object = "display '" + output->getURI(false).asString() + "'";
        requirePositive(object, "resolution", output->getResolution(), "ppi",
                        "set ppi, or bw, bh, w and h", &problems);
    }
    return problems;
}

std::string madeFunctionProblem(const TransferFunction& function) {
    const Interpolation* interpolation = dynamic_cast<const Interpolation*>(&function);
    if (!interpolation || interpolation->tableProblem().empty()) return "";
    const URI uri = interpolation->getURI(false);
    const std::string directory = uri.opaque.empty() ? uri.path : uri.opaque;
    return "interp: no usable table in '" + directory + "': " + interpolation->tableProblem();
}

}  // namespace travik::detail
