// The three factories on arbitrary URI text, with dummy devices. Input: a selector byte, then
//   0: the text of a zevozozu device;
//   1: the text of a display;
//   2: the query of the dummy zevozozu device, a line feed, the query of the dummy display, a
//      line feed, the function's text, a line feed, then bytes that make reports.
// Texts that reach the machine (see FuzzHarness.h) are skipped. Properties: only
// std::runtime_error reports a text the factory refuses; what a factory builds describes itself
// with a text that builds an equivalent object (the same expanded text); the functions accept
// every report.

#include <memory>
#include <stdexcept>
#include <string>

#include "FuzzHarness.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

using namespace travik;
using travik::fuzz::check;

namespace {

template <typename T, typename Make>
std::unique_ptr<T> attempt(Make make) {
    try {
        return std::unique_ptr<T>(make());
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

void fuzzDevice(const std::string& text) {
    if (!travik::fuzz::isSafeDeviceURI(text)) return;
    auto device = attempt<ZevozozuDevice>([&] { return ZevozozuDevice::create(text); });
    if (!device) return;
    double fallback = 123;
    device->getResolution(&fallback);
    device->getUpdateFrequency(nullptr);
    device->setZevozozuCallback(nullptr, nullptr);
    const std::string expanded = device->getURI(true, false).asString();
    device->getURI(false, true);
    auto again = attempt<ZevozozuDevice>([&] { return ZevozozuDevice::create(expanded); });
    check(again != nullptr, "a device's own text builds a device", expanded);
    check(again->getURI(true, false).asString() == expanded, "a device's own text builds it again",
          expanded + " -> " + again->getURI(true, false).asString());
}

void fuzzDisplay(const std::string& text) {
    if (!travik::fuzz::isSafeDisplayURI(text)) return;
    auto display = attempt<DisplayDevice>([&] { return DisplayDevice::create(text); });
    if (!display) return;
    double hppi = 0, vppi = 0;
    display->getResolution(&hppi, &vppi, nullptr);
    display->getRefreshRate(nullptr);
    display->getBounds(nullptr);
    display->getSize(nullptr);
    const std::string expanded = display->getURI(true).asString();
    display->getURI(false);
    auto again = attempt<DisplayDevice>([&] { return DisplayDevice::create(expanded); });
    check(again != nullptr, "a display's own text builds a display", expanded);
    check(again->getURI(true).asString() == expanded, "a display's own text builds it again",
          expanded + " -> " + again->getURI(true).asString());
}

void fuzzFunction(travik::fuzz::InputReader& input) {
    const std::string mouseQuery = input.until('\n');
    const std::string screenQuery = input.until('\n');
    const std::string text = input.until('\n');
    auto mouse = attempt<ZevozozuDevice>([&] { return ZevozozuDevice::create("dummy:?" + mouseQuery); });
    auto screen = attempt<DisplayDevice>([&] { return DisplayDevice::create("dummy:?" + screenQuery); });
    check(mouse && screen, "a dummy device and a dummy display are always built");
    if (!travik::fuzz::isSafeFunctionURI(text)) return;

    auto function =
        attempt<TransferFunction>([&] { return TransferFunction::create(text, mouse.get(), screen.get()); });
    if (!function) return;
    TimeStamp::nanotime t = 1500000000000000000;
    while (!input.empty()) {
        const int dx = input.smallInt(127);
        const int dy = input.smallInt(127);
        const int scale = 1 << (input.byte() % 24);
        int px = 0, py = 0;
        double fx = 0, fy = 0;
        function->applyi(dx * scale, dy * scale, &px, &py, t);
        function->applyd(dx * scale, dy * scale, &fx, &fy, (dx & 1) ? TimeStamp::undef : t);
        t += input.byte() * TimeStamp::one_millisecond;
    }
    int px = 0, py = 0;
    function->applyi(2147483647, -2147483647 - 1, &px, &py, t);
    function->clearState();

    const URI described = function->getURI(true);
    function->getURI(false);
    // A chain describes only its functions' schemes, not a file to load again.
    if (described.scheme == "composition" || travik::fuzz::hasAmbiguousTextForm(described)) return;
    const std::string expanded = described.asString();
    if (!travik::fuzz::isSafeFunctionURI(expanded)) return;
    auto again = attempt<TransferFunction>(
        [&] { return TransferFunction::create(expanded, mouse.get(), screen.get()); });
    check(again != nullptr, "a function's own text builds a function", expanded);
    check(again->getURI(true).asString() == expanded, "a function's own text builds it again",
          expanded + " -> " + again->getURI(true).asString());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    travik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    travik::fuzz::InputReader input(data, size);
    switch (input.byte() % 3) {
    case 0:
        fuzzDevice(input.rest());
        break;
    case 1:
        fuzzDisplay(input.rest());
        break;
    default:
        fuzzFunction(input);
        break;
    }
    return 0;
}
