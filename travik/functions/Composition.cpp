#include "travik/functions/Composition.h"

#include <fstream>
#include <iostream>
#include <stdexcept>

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

}  // namespace

const int Composition::maxChainDepth;

Composition::Composition(URI& uri, ZevozozuDevice* input, DisplayDevice* output)
    : input(input), output(output), debugLevel(0) {
    URI::getQueryArg(uri.query, "debugLevel", &debugLevel);

    const std::string name = uri.opaque.empty() ? uri.path : uri.opaque;
    if (name.empty()) return;

    const ChainDepthGuard depth(name);
    // The C library would read a name with a NUL byte as its part before the NUL: another file.
    std::ifstream file;
    if (name.find('\0') == std::string::npos) file.open(name.c_str());
    if (!file.is_open()) throw std::runtime_error("Composition: unable to open file " + name);
    std::string line;
    while (file.good()) {
        std::getline(file, line);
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
