// What every transfer function promises, checked over every scheme of the function table
// (FunctionSchemes.h) instead of once per test file: its URI loads back into an equivalent
// function, and a degenerate device or display resolution gives no motion where the function
// scales by the resolutions. A scheme added to the table fails the first test until it has
// sample URIs here, so it joins both checks. Each function's worked examples stay in its own
// test file.

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/functions/FunctionTestFixture.h"
#include "travik/functions/FunctionSchemes.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

using namespace travik;

namespace {

const TimeStamp::nanotime kMs = TimeStamp::one_millisecond;
const TimeStamp::nanotime kStart = 1500000000000000000;

// Functions of each made scheme, in settings that exercise their keys. Where a header says
// what does not load back, the samples stay within the promise: a sub-pixel function writes
// neither "isOn" nor "debugLevel" and decodes its inner URI twice (SubPixelFunction.h), and a
// composition names no chain file (Composition.h), so only the empty chain loads back.
const std::map<std::string, std::vector<std::string>>& samples() {
    static const std::map<std::string, std::vector<std::string>> bySchemes = {
        {"xorg",
         {"xorg:", "xorg:smoothlimited?num=5&den=2&thr=6&cm=4&ca=1.5&ma=0.5",
          "xorg:lightweight?num=3&den=2&thr=0", "xorg:noop?normalize=1", "xorg:none?ca=0.25",
          "xorg:?server=1.21&num=3"}},
        {"interp",
         {"interp:" TRAVIK_TEST_FIXTURES "/interpolation/worked",
          "interp:" TRAVIK_TEST_FIXTURES "/interpolation/normalized?normalize=1"}},
        {"subpixel",
         {"subpixel:?cardinality=1000&widgetSize=200&transFunc=constant%253A%253Fcdgain%253D2",
          "subpixel:?cardinality=1000&widgetSize=200&resHuman=300"
          "&transFunc=sigmoid%253A%253Fgmax%253D8"}},
        {"constant",
         {"constant:", "constant:?cdgain=2.5", "constant:?nosubpix",
          "constant:?gain=0.5&nosubpix=true"}},
        {"naive", {"naive:", "naive:?gain=0.5", "naive:?gain=2&cdgain=3&nosubpix"}},
        {"sigmoid",
         {"sigmoid:", "sigmoid:?gmax=8&nosubpix", "sigmoid:?v1=0.05&v2=0.20&gmin=1.0&nosubpix=false",
          "sigmoid:?v2=0.3&gmin=2", "sigmoid:?gmin=0.5&gmax=12.5&v1=0.01&v2=0.5&nosubpix=1"}},
        {"libinput",
         {"libinput:", "libinput:?speed=0.30000001192092896&dpi=400",
          "libinput:?profile=flat&speed=-0.7", "libinput:?trackers=16&dpi=1600&speed=0.1",
          "libinput:?profile=custom&points=0,0.3,0.8,1.4,2.1&step=0.5",
          "libinput:?device=pointingstick&multiplier=0.35&speed=0.2",
          "libinput:?device=pointingstick&profile=flat&speed=-0.25"}},
        {"composition",
         {"composition:"}},
    };
    return bySchemes;
}

struct Event {
    int dx, dy;
};

// A stroke that speeds up and slows down in both axes, then single-axis runs with reversals
// and a pause, so that remainders, speed history and direction changes all play a part.
const std::vector<Event>& stroke() {
    static const std::vector<Event> events = {
        {1, 0},  {2, 1},   {4, 1},   {7, 3}, {9, 4},  {12, 2}, {9, -1}, {6, -3}, {3, -3},
        {1, -2}, {2, 0},   {5, 1},   {1, 1}, {3, 3},  {-2, -2}, {0, 0}, {5, 5},  {-1, -1},
        {1, 1},  {1, 1},   {1, 0},   {5, 0}, {10, 0}, {-20, 0}, {30, 0}, {2, 0}, {2, 0},
        {-1, 0}, {10, -10}};
    return events;
}

// applyi and applyd of every event, 8 ms apart.
std::vector<double> run(TransferFunction& function) {
    std::vector<double> out;
    TimeStamp::nanotime t = kStart;
    for (const Event& e : stroke()) {
        int x = 0, y = 0;
        function.applyi(e.dx, e.dy, &x, &y, t);
        double fx = 0, fy = 0;
        function.applyd(e.dx, e.dy, &fx, &fy, t + kMs);
        out.insert(out.end(), {double(x), double(y), fx, fy});
        t += 8 * kMs;
    }
    return out;
}

class EveryFunctionTest : public test::FunctionTestFixture<TransferFunction> {};

}  // namespace

TEST_F(EveryFunctionTest, DescriptionsLoadBackIntoEquivalentFunctions) {
    for (const SchemeInfo& scheme : functionSchemes()) {
        if (!scheme.becomes.empty()) continue;  // rewritten into one of the others
        const auto found = samples().find(scheme.name);
        ASSERT_NE(found, samples().end()) << "no sample URIs for the scheme " << scheme.name;
        for (const std::string& text : found->second) {
            for (bool expanded : {false, true}) {
                SCOPED_TRACE(text + (expanded ? " (expanded)" : ""));
                std::unique_ptr<TransferFunction> original = make(text);
                ASSERT_EQ(original->getURI(false).scheme, scheme.name);
                std::unique_ptr<TransferFunction> copy = make(original->getURI(expanded).asString());
                EXPECT_EQ(copy->getURI(true), original->getURI(true));
                EXPECT_EQ(run(*copy), run(*original));
            }
        }
    }
}

TEST_F(EveryFunctionTest, DegenerateResolutionsGiveNoMotion) {
    // A device resolution of 0 makes the factors infinite (or NaN for no motion); a display
    // without a size has a NaN resolution. Neither may reach the int conversion: the output is
    // 0 and no remainder is carried, so once the devices are sound again the function behaves
    // as a fresh one. (The X.org emulation leaves the counts unscaled when a factor is not
    // finite, and "naive" and "composition" read no resolutions of their own, so they have no
    // row here.)
    struct Case {
        const char* function;
        const char* device;
        const char* display;
        int dx, dy;
        int expectedX, expectedY;
    };
    const Case cases[] = {
        {"constant:", "dummy:?cpi=0800", "dummy:?ppi=96", 1, -1, 0, 0},  // octal: 0 cpi
        {"constant:", "dummy:?cpi=0", "dummy:?ppi=96", 0, 0, 0, 0},      // 0 * inf is NaN
        {"constant:", "dummy:?cpi=400", "dummy:", 5, -5, 0, 0},
        {"constant:?nosubpix", "dummy:?cpi=0", "dummy:?ppi=96", 3, -3, 0, 0},
        {"constant:?cdgain=inf", "dummy:?cpi=400", "dummy:?ppi=96", 2, 0, 0, 0},
        // A finite result beyond the int range saturates.
        {"constant:?cdgain=1e30", "dummy:?cpi=400", "dummy:?ppi=96", 2, -2, INT_MAX, INT_MIN},
        {"sigmoid:", "dummy:?cpi=0800", "dummy:?ppi=96", 1, -1, 0, 0},
        {"sigmoid:", "dummy:?cpi=0", "dummy:?ppi=96", 0, 0, 0, 0},
        {"sigmoid:", "dummy:?cpi=400", "dummy:", 5, -5, 0, 0},
        {"sigmoid:?nosubpix", "dummy:?cpi=0", "dummy:?ppi=96", 3, -3, 0, 0},
        {"sigmoid:", "dummy:?cpi=400&hz=0", "dummy:", 30, 30, 0, 0},
        {"subpixel:?cardinality=1000&widgetSize=200&transFunc=constant%253A%253Fcdgain%253D4",
         "dummy:?cpi=0&hz=0", "dummy:", 1, 0, 0, 0},
        {"interp:" TRAVIK_TEST_FIXTURES "/interpolation/normalized?normalize=1", "dummy:?cpi=400",
         "dummy:", 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.device + " " + c.display);
        DummyZevozozuDevice device{URI(c.device)};
        DummyDisplayDevice screen{URI(c.display)};
        std::unique_ptr<TransferFunction> f(TransferFunction::create(c.function, &device, &screen));
        int px = 12345, py = 12345;
        f->applyi(c.dx, c.dy, &px, &py, kStart);
        EXPECT_EQ(px, c.expectedX);
        EXPECT_EQ(py, c.expectedY);
        device.cpi = 400;
        device.hz = 125;
        screen.ppi = 96;
        std::unique_ptr<TransferFunction> fresh(
            TransferFunction::create(c.function, &device, &screen));
        std::vector<std::pair<int, int>> got, expected;
        for (int i = 1; i <= 5; ++i) {
            int x = 0, y = 0;
            f->applyi(1, 1, &x, &y, kStart + i * 8 * kMs);
            got.emplace_back(x, y);
            fresh->applyi(1, 1, &x, &y, kStart + i * 8 * kMs);
            expected.emplace_back(x, y);
        }
        EXPECT_EQ(got, expected);
    }
}
