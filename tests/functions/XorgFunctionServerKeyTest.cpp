// XorgFunction's "server" key: which routines run, the warning, the URI, and
// what applyd, applyi, "normalize", clearState and the clock do with the
// X server 1.21's routines.

#include "travik/functions/XorgFunction.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/functions/FunctionTestFixture.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

using namespace travik;

namespace {

const TimeStamp::nanotime kMs = TimeStamp::one_millisecond;
const double kInf = std::numeric_limits<double>::infinity();

// The stroke of x counts 1, 1, 2, 4, 8, 8, 8 every 8 ms, and what the two
// servers make of it.
const int kRamp[] = {1, 1, 2, 4, 8, 8, 8};
const double kOlderRamp[] = {1, 1, 2, 4, 11, 15, 16};
const double kCurrentRamp[] = {1, 1, 2, 4, 11.274502030959, 13.878238945757, 14.594203228576};

class XorgFunctionServerKeyTest : public test::FunctionTestFixture<XorgFunction> {
protected:
    // x outputs of applyd for x counts at the given ms.
    std::vector<double> realX(TransferFunction& function, const std::vector<double>& counts,
                              int stepMs = 8) {
        std::vector<double> out;
        for (size_t i = 0; i < counts.size(); ++i) {
            double x = 0, y = 0;
            function.applyd(static_cast<int>(counts[i]), 0, &x, &y, i * stepMs * kMs);
            EXPECT_EQ(y, 0);
            out.push_back(x);
        }
        return out;
    }

    std::vector<int> wholeX(TransferFunction& function, const std::vector<int>& counts) {
        std::vector<int> out;
        for (size_t i = 0; i < counts.size(); ++i) {
            int x = 0, y = 0;
            function.applyi(counts[i], 0, &x, &y, i * 8 * kMs);
            out.push_back(x);
        }
        return out;
    }
};

}  // namespace

TEST_F(XorgFunctionServerKeyTest, TheKeySelectsTheRoutines) {
    const struct {
        const char* uri;
        bool current;
        const char* warning;  // the line on the standard error stream, or ""
    } cases[] = {
        {"xorg:", false, ""},
        {"xorg:?server=", false, ""},
        {"xorg:?server", false, ""},
        {"xorg:?server=1.21", true, ""},
        {"xorg:classic?num=2&server=1.21&thr=4", true, ""},
        {"xorg:?server=1.21&server=1.19", true, ""},  // the first one counts
        {"xorg:?server=1.20", false,
         "XorgFunction: unknown server \"1.20\", using the older server's routines\n"},
        {"xorg:?server=1.21.1", false,
         "XorgFunction: unknown server \"1.21.1\", using the older server's routines\n"},
        {"xorg:?server=%201.21", false,
         "XorgFunction: unknown server \" 1.21\", using the older server's routines\n"},
    };
    const std::vector<double> ramp(std::begin(kRamp), std::end(kRamp));
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        auto function = make(c.uri);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.uri;
        const std::vector<double> out = realX(*function, ramp);
        for (size_t i = 0; i < ramp.size(); ++i)
            EXPECT_NEAR(out[i], c.current ? kCurrentRamp[i] : kOlderRamp[i], 1e-12)
                << c.uri << " #" << i;
    }
}

TEST_F(XorgFunctionServerKeyTest, URIWritesTheServer) {
    const struct {
        const char* uri;
        bool expanded;
        const char* text;
    } cases[] = {
        {"xorg:?server=1.21", false, "xorg:?server=1.21"},
        {"xorg:?server=1.21", true, "xorg:?num=2&den=1&thr=4&cm=10&ca=1&ma=1&normalize=0&server=1.21"},
        {"xorg:lightweight?server=1.21&num=3", false, "xorg:lightweight?num=3&server=1.21"},
        {"xorg:noop?server=1.21&normalize", false, "xorg:noop?normalize=1&server=1.21"},
        {"xorg:power?server=1.21&ca=0.5", false, "xorg:power?ca=0.5&server=1.21"},
        // Not set: exactly as without the key.
        {"xorg:?server=", false, "xorg:"},
        {"xorg:?server=", true, "xorg:?num=2&den=1&thr=4&cm=10&ca=1&ma=1&normalize=0"},
        {"xorg:lightweight?server=0", true, "xorg:lightweight?num=2&den=1&thr=4&normalize=0"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        auto function = make(c.uri);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(function->getURI(c.expanded).asString(), c.text) << c.uri;
    }
    // The text loads back into the same function.
    for (const char* text : {"xorg:smoothlimited?num=5&den=2&thr=6&cm=4&ca=1.5&ma=0.5&server=1.21",
                             "xorg:lightweight?num=3&den=2&thr=0&server=1.21"}) {
        auto original = make(text);
        auto reloaded = make(original->getURI(false).asString());
        EXPECT_EQ(reloaded->getURI(true), original->getURI(true)) << text;
        const std::vector<double> counts = {1, 3, 7, 12, 9, 4, 2};
        EXPECT_EQ(realX(*reloaded, counts), realX(*original, counts)) << text;
    }
}

TEST_F(XorgFunctionServerKeyTest, ApplyiMovesTheWholePixelsOfTheRealSum) {
    const struct {
        const char* uri;
        std::vector<int> counts;
        std::vector<int> pixels;
    } cases[] = {
        // 7.5 every time: 7, 8, 7, 8 (sums 7.5, 15, 22.5, 30).
        {"xorg:lightweight?num=3&den=2&server=1.21", {5, 5, 5, 5}, {7, 8, 7, 8}},
        // Negative motion floors too: sums -7.5, -15, -22.5.
        {"xorg:lightweight?num=3&den=2&server=1.21", {-5, -5, -5}, {-8, -7, -8}},
        // 0.5 per count: sums 0.5, 1, 1.5, 2, then -0.5 takes it back to 1.5.
        {"xorg:lightweight?thr=0&server=1.21", {1, 1, 1, 1, -1}, {0, 1, 0, 1, -1}},
        // The ramp: sums 1, 2, 4, 8, 19.27, 33.15, 47.75.
        {"xorg:?server=1.21", {1, 1, 2, 4, 8, 8, 8}, {1, 1, 2, 4, 11, 14, 14}},
        // Beyond the int range: saturated, and the sum restarts at 0 (at
        // 2.3e18 it could no longer count halves).
        {"xorg:lightweight?thr=0&server=1.21", {INT_MAX, 1, 1}, {INT_MAX, 0, 1}},
    };
    for (const auto& c : cases) {
        auto function = make(c.uri);
        EXPECT_EQ(wholeX(*function, c.counts), c.pixels) << c.uri;
    }
}

TEST_F(XorgFunctionServerKeyTest, NormaliseScalesTheRealValues) {
    // 800 cpi: counts are halved, without truncation; 144 ppi: values grow
    // by 1.5. The no-op scheme shows the scaling alone.
    mouse.cpi = 800;
    display.ppi = 144;
    auto noop = make("xorg:noop?normalize=1&server=1.21");
    EXPECT_EQ(realX(*noop, {3, -3, 1}), std::vector<double>({2.25, -2.25, 0.75}));
    auto noopWhole = make("xorg:noop?normalize=1&server=1.21");
    EXPECT_EQ(wholeX(*noopWhole, {1, 1, 1, 1}), std::vector<int>({0, 1, 1, 1}));
    // The scheme sees the real counts: 2.5 counts are below a threshold of 3
    // and pass as 2.5.
    auto lightweight = make("xorg:lightweight?thr=3&normalize&server=1.21");
    EXPECT_EQ(realX(*lightweight, {5, 6}), std::vector<double>({3.75, 9}));
    // A display of 96 ppi or less is never scaled down, and a 400 cpi device
    // with such a display is the plain function.
    display.ppi = 72;
    mouse.cpi = 400;
    auto plain = make("xorg:?server=1.21");
    auto normalised = make("xorg:?normalize=1&server=1.21");
    const std::vector<double> counts(std::begin(kRamp), std::end(kRamp));
    EXPECT_EQ(realX(*normalised, counts), realX(*plain, counts));
}

TEST_F(XorgFunctionServerKeyTest, TheSchemeSeesTheServersMilliseconds) {
    // 10.6 ms and 11.2 ms lie in consecutive milliseconds: the server sees
    // them 1 ms apart (5 counts per ms, factor (2 + 1 + 4 * 2) / 6). The
    // older routines see 0 ms and no velocity.
    const TimeStamp::nanotime first = 10600000;
    const TimeStamp::nanotime second = 11200000;
    auto current = make("xorg:?server=1.21");
    auto older = make("xorg:");
    double x = 0, y = 0;
    current->applyd(5, 0, &x, &y, first);
    current->applyd(5, 0, &x, &y, second);
    EXPECT_DOUBLE_EQ(x, 5 * 11.0 / 6);
    older->applyd(5, 0, &x, &y, first);
    older->applyd(5, 0, &x, &y, second);
    EXPECT_EQ(x, 5);

    // Without time stamps the clock is read; the first event is unaccelerated.
    auto clocked = make("xorg:?server=1.21");
    clocked->applyd(10, 0, &x, &y);
    EXPECT_EQ(x, 10);
}

TEST_F(XorgFunctionServerKeyTest, ClearStateForgetsHistoryAndSumsButKeepsTheClock) {
    auto function = make("xorg:?num=3&den=2&server=1.21");
    const std::vector<double> counts = {1, 3, 7, 12, 9, 4, 2};
    const std::vector<double> first = realX(*function, counts);
    function->clearState();
    // Its times still count from the first event: a replay 2 s later is the
    // same, since only differences matter.
    std::vector<double> again;
    for (size_t i = 0; i < counts.size(); ++i) {
        double x = 0, y = 0;
        function->applyd(static_cast<int>(counts[i]), 0, &x, &y, (2000 + 8 * i) * kMs);
        again.push_back(x);
    }
    EXPECT_EQ(again, first);

    // The running sum restarts at 0: 0.5 + 0.5 would have crossed a pixel.
    auto whole = make("xorg:lightweight?thr=0&server=1.21");
    EXPECT_EQ(wholeX(*whole, {1}), std::vector<int>({0}));
    whole->clearState();
    EXPECT_EQ(wholeX(*whole, {1}), std::vector<int>({0}));
}

TEST_F(XorgFunctionServerKeyTest, HostileValuesAreDefined) {
    // Two equal events 8 ms apart; then one small event, to show that an
    // absurd event does not stall the ones after it.
    const struct {
        const char* uri;
        int dx;
        double real;  // applyd of the second event
        int whole;    // applyi of the second event
        int after;    // applyi of a 1-count event 8 ms later
    } cases[] = {
        {"xorg:?ca=nan&server=1.21", 9, 0, 0, 0},
        {"xorg:smoothlinear?ma=nan&server=1.21", 9, 0, 0, 0},
        {"xorg:?ca=inf&server=1.21", 9, kInf, INT_MAX, INT_MAX},
        {"xorg:?ca=-inf&server=1.21", 9, -kInf, INT_MIN, INT_MIN},
        {"xorg:?ca=0&server=1.21", 9, 0, 0, 0},
        {"xorg:?den=0&server=1.21", 9, 9, 9, 1},
        {"xorg:?num=0&server=1.21", -9, -9, -9, 1},
        {"xorg:?num=2147483647&thr=0&server=1.21", 9, kInf, INT_MAX, INT_MAX},
        {"xorg:power?cm=1e30&server=1.21", 9, kInf, INT_MAX, INT_MAX},
        {"xorg:lightweight?num=2147483647&server=1.21", -9, -19327352823.0, INT_MIN, 1},
        {"xorg:lightweight?num=-2147483648&den=-1&server=1.21", INT_MIN, -4611686018427387904.0,
         INT_MIN, 1},
        {"xorg:?cm=-inf&server=1.21", 9, 9, 9, 1},
    };
    for (const auto& c : cases) {
        auto real = make(c.uri);
        auto whole = make(c.uri);
        double x = 0, y = 0;
        int px = 0, py = 0;
        for (int i = 0; i < 2; ++i) {
            real->applyd(c.dx, 0, &x, &y, 8 * i * kMs);
            whole->applyi(c.dx, 0, &px, &py, 8 * i * kMs);
        }
        EXPECT_EQ(x, c.real) << c.uri;
        EXPECT_EQ(px, c.whole) << c.uri;
        EXPECT_EQ(y, 0) << c.uri;
        EXPECT_EQ(py, 0) << c.uri;
        whole->applyi(1, 0, &px, &py, 16 * kMs);
        EXPECT_EQ(px, c.after) << c.uri;
    }
    // Resolutions that make the counts absurd are as safe.
    mouse.cpi = 1e-300;
    display.ppi = 1e300;
    for (const char* uri : {"xorg:?normalize=1&server=1.21", "xorg:lightweight?normalize=1&server=1.21",
                            "xorg:noop?normalize=1&server=1.21"}) {
        auto function = make(uri);
        const int counts[][2] = {{INT_MAX, INT_MIN}, {1, -1}, {INT_MIN, INT_MAX}, {0, 0}, {-1, 1}};
        for (int i = 0; i < 5; ++i) {
            const int dx = counts[i][0], dy = counts[i][1];
            int px = 0, py = 0;
            double x = 0, y = 0;
            function->applyi(dx, dy, &px, &py, kMs * i);
            function->applyd(dx, dy, &x, &y, kMs * i);
            EXPECT_FALSE(std::isnan(x)) << uri;
            EXPECT_FALSE(std::isnan(y)) << uri;
        }
    }
}
