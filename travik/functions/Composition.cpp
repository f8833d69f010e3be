#include "travik/functions/Composition.h"

#include <iostream>
#include <stdexcept>

#include "travik/foundation/FileUtilsPrivate.h"
#include "travik/functions/CompositionBudgetPrivate.h"

namespace travik {

namespace {

template <typename T>
void writeStage(const TransferFunction& function, int dx, int dy, T outX, T outY) {
    std::cerr << "Composition: " << function.getURI(false).asString() << std::endl;
    std::cerr << "   " << dx << " " << dy << std::endl;
    std::cerr << "   " << outX << " " << outY << std::endl;
}

// The chain files being read on this thread, innermost last. A line may name another chain
// file, and a file that names itself (directly or through others) would recurse until the
// stack overflows: the depth is bounded instead.
thread_local int chainDepth = 0;

class ChainDepthGuard {
public:
    explicit ChainDepthGuard(const std::string& name) {
        if (chainDepth >= Composition::maxChainDepth)
            throw std::runtime_error("Composition: chain files nested too deeply: " + name);
        ++chainDepth;
    }
    ~ChainDepthGuard() { --chainDepth; }
    ChainDepthGuard(const ChainDepthGuard&) = delete;
    ChainDepthGuard& operator=(const ChainDepthGuard&) = delete;
};

// The functions built so far for the composition whose chain file is being read on this
// thread, counted across its nested chain files and the inner functions of wrappers: a file
// that names the next one twice doubles the work at every level, within the depth bound.
struct ChainBuild {
    std::string topFile;  // named in the refusal
    int functions = 0;    // made by the factory so far
};
thread_local ChainBuild* currentBuild = nullptr;

// Opened by the outermost composition that reads a file; the ones it nests count into it.
class ChainBuildScope {
public:
    explicit ChainBuildScope(const std::string& file) : owner(currentBuild == nullptr) {
        if (!owner) return;
        build.topFile = file;
        currentBuild = &build;
    }
    ~ChainBuildScope() {
        if (owner) currentBuild = nullptr;
    }
    ChainBuildScope(const ChainBuildScope&) = delete;
    ChainBuildScope& operator=(const ChainBuildScope&) = delete;

private:
    const bool owner;
    ChainBuild build;
};

}  // namespace

namespace detail {

void countChainFunction() {
    if (currentBuild == nullptr) return;
    if (currentBuild->functions >= Composition::maxChainFunctions)
        throw std::runtime_error("Composition: chain builds more than " +
                                 std::to_string(Composition::maxChainFunctions) +
                                 " functions: " + currentBuild->topFile);
    ++currentBuild->functions;
}

}  // namespace detail

const int Composition::maxChainDepth;
const int Composition::maxChainFunctions;

Composition::Composition(URI& uri, ZevozozuDevice* input, DisplayDevice* output)
    : input(input), output(output), debugLevel(0) {
    URI::getQueryArg(uri.query, "debugLevel", &debugLevel);

    const std::string name = uri.opaque.empty() ? uri.path : uri.opaque;
    if (name.empty()) return;

    const ChainDepthGuard depth(name);
    const ChainBuildScope build(name);
    std::string content;
    const detail::DataFileRead outcome = detail::readDataFile(name, content);
    if (outcome != detail::DataFileRead::read) {
        const std::string why = detail::dataFileRefusal(outcome);
        throw std::runtime_error("Composition: unable to open file " + name +
                                 (why.empty() ? "" : " (" + why + ")"));
    }
    // Lines end at line feeds; the last one needs none.
    std::string::size_type start = 0;
    while (start < content.size()) {
        std::string::size_type end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        if (debugLevel) std::cerr << "Composition::Composition: creating " << line << std::endl;
        appendFunction(line);
    }
}

Composition::~Composition() {}

void Composition::prependFunction(TransferFunction* function) {
    if (function) functions.emplace_front(function);
}

void Composition::appendFunction(TransferFunction* function) {
    if (function) functions.emplace_back(function);
}

void Composition::prependFunction(URI& uri) {
    std::unique_ptr<TransferFunction> function(TransferFunction::create(uri, input, output));
    if (function) functions.push_front(std::move(function));
}

void Composition::appendFunction(URI& uri) {
    std::unique_ptr<TransferFunction> function(TransferFunction::create(uri, input, output));
    if (function) functions.push_back(std::move(function));
}

void Composition::prependFunction(std::string uri) {
    URI loaded(uri);
    prependFunction(loaded);
}

void Composition::appendFunction(std::string uri) {
    URI loaded(uri);
    appendFunction(loaded);
}

void Composition::clearState() {
    for (auto& function : functions) function->clearState();
}

void Composition::applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                         TimeStamp::nanotime timestamp) {
    if (functions.empty()) {
        *dxPixels = dx;
        *dyPixels = dy;
        return;
    }
    for (auto& function : functions) {
        function->applyi(dx, dy, dxPixels, dyPixels, timestamp);
        if (debugLevel) writeStage(*function, dx, dy, *dxPixels, *dyPixels);
        dx = *dxPixels;
        dy = *dyPixels;
    }
    if (debugLevel) std::cerr << std::endl;
}

void Composition::applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                         TimeStamp::nanotime timestamp) {
    if (functions.empty()) {
        *dxPixels = dx;
        *dyPixels = dy;
        return;
    }
    for (auto& function : functions) {
        function->applyd(dx, dy, dxPixels, dyPixels, timestamp);
        if (debugLevel) writeStage(*function, dx, dy, *dxPixels, *dyPixels);
        // Whole counts for the next stage; truncatePixels saturates values
        // that an int cannot hold and maps NaN to 0 instead of converting
        // them with undefined behaviour.
        dx = truncatePixels(*dxPixels);
        dy = truncatePixels(*dyPixels);
    }
    if (debugLevel) std::cerr << std::endl;
}

URI Composition::getURI(bool) const {
    URI uri;
    uri.scheme = "composition";
    for (const auto& function : functions) uri.path += "/" + function->getURI(false).scheme;
    return uri;
}

}  // namespace travik
