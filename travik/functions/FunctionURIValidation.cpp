#include "travik/functions/FunctionURIValidationPrivate.h"

#include <cmath>
#include <sstream>

#include "travik/foundation/FileUtilsPrivate.h"
#include "travik/foundation/URIValidationPrivate.h"
#include "travik/functions/Composition.h"
#include "travik/functions/FunctionSchemeTablePrivate.h"
#include "travik/functions/Interpolation.h"
#include "travik/functions/LibinputSettingsPrivate.h"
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

// One walk of a URI with what it names: the inner functions and chain lines visited so far. A
// chain may name the same file many times; the walk, like the build, stops past
// Composition::maxChainFunctions (the build then refuses the chain), so that checking a chain
// that fans out costs no more than building one.
struct Walk {
    URICheck check;
    int visited = 0;
};

std::vector<std::string> problemsAtDepth(const URI& uri, Walk& walk, int depth);

// Each non-empty line of the chain file, as Composition reads it (through the same reader, so
// that a FIFO, a device or an oversized file is refused unread here too).
void chainFileProblems(const URI& uri, Walk& walk, int depth,
                       std::vector<std::string>* problems) {
    const std::string name = uri.opaque.empty() ? uri.path : uri.opaque;
    if (name.empty() || depth >= Composition::maxChainDepth) return;
    std::string content;
    if (readDataFile(name, content) != DataFileRead::read) return;  // the build reports it
    std::string::size_type start = 0;
    int number = 0;
    while (start < content.size()) {
        std::string::size_type end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        ++number;
        if (line.empty()) continue;
        std::ostringstream prefix;
        prefix << "composition: " << name << " line " << number << " '" << line << "': ";
        append(problems, problemsAtDepth(URI(line), walk, depth + 1), prefix.str());
    }
}

std::vector<std::string> problemsAtDepth(const URI& uri, Walk& walk, int depth) {
    if (++walk.visited > Composition::maxChainFunctions) return {};
    const URICheck check = walk.check;
    const SchemeInfo* scheme = findScheme(uri.scheme);
    if (!scheme) return {};
    const SchemeInfo* becomes = scheme->becomes.empty() ? nullptr : findScheme(scheme->becomes);
    SelfReported selfReported;
    if (check == URICheck::lenient) {
        selfReported.valueKeys = {"server"};  // XorgFunction: unknown server "..."
        selfReported.requiredKeys = true;     // Unsupported function: subpixel:...
        // LibinputFunction names each value it clamps or replaces itself.
        if (uri.scheme == "libinput")
            selfReported.valueKeys.insert(selfReported.valueKeys.end(),
                                          {"profile", "speed", "trackers", "points", "step",
                                           "device", "multiplier"});
    }
    std::vector<std::string> problems = uriProblems(uri, *scheme, becomes, selfReported);

    if (uri.scheme == "sigmoid" && check == URICheck::strict) {
        orderedPair(uri, "gmin", "gmax", &problems);
        orderedPair(uri, "v1", "v2", &problems);
    } else if (uri.scheme == "libinput" && check == URICheck::strict) {
        for (const std::string& problem : readLibinputSettings(uri.query).beyondTable)
            problems.push_back("libinput: " + problem);
    } else if (uri.scheme == "subpixel") {
        // Encoded twice: the reader decodes once, SubPixelFunction once more.
        std::string text;
        if (URI::getQueryArg(uri.query, "transFunc", &text)) {
            const std::string inner = URI::decode(text);
            append(&problems, problemsAtDepth(URI(inner), walk, depth + 1),
                   "subpixel: transFunc '" + inner + "': ");
        }
    } else if (uri.scheme == "composition") {
        chainFileProblems(uri, walk, depth, &problems);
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
    Walk walk{check};
    return problemsAtDepth(uri, walk, 0);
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
