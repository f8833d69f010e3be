#include "travik/functions/SigmoidFunction.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/functions/FunctionTestFixture.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

using travik::DummyDisplayDevice;
using travik::DummyZevozozuDevice;
using travik::SigmoidFunction;
using travik::TransferFunction;
using travik::URI;

namespace {

// Collects what is written to std::cerr while it exists.
class CerrCapture {
public:
    CerrCapture() : old_(std::cerr.rdbuf(buffer_.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(old_); }
    std::string text() const { return buffer_.str(); }

private:
    std::ostringstream buffer_;
    std::streambuf* old_;
};

typedef std::pair<int, int> Event;

// With the defaults, a 400 counts-per-inch mouse at 125 Hz and a 96
// pixels-per-inch display: one count is 0.0079375 m/s, and k = gain * 0.24.
class SigmoidFunctionTest : public travik::test::FunctionTestFixture<SigmoidFunction> {
protected:
    // applyi of each event; the x and y outputs side by side.
    static std::vector<Event> run(TransferFunction& f, const std::vector<Event>& events) {
        std::vector<Event> out;
        for (const Event& e : events) {
            int px = 12345, py = 12345;
            f.applyi(e.first, e.second, &px, &py);
            out.emplace_back(px, py);
        }
        return out;
    }

    static std::vector<Event> alongX(const std::vector<int>& counts) {
        std::vector<Event> events;
        for (int c : counts) events.emplace_back(c, 0);
        return events;
    }
};

}  // namespace

TEST_F(SigmoidFunctionTest, GainFollowsSpeed) {
    struct Case {
        int dx, dy;
        int expectedX, expectedY;   // applyi on a fresh function
        double exactX, exactY;      // applyd
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0.24, 0.0},       // 0.0079 m/s: minimum gain, k = 0.24
        {10, 0, 4, 0, 4.75, 0.0},      // 0.079 m/s: gain 1.979 on the ramp, k = 0.475
        {30, 0, 43, 0, 43.2, 0.0},     // 0.238 m/s: maximum gain, k = 1.44
        {0, -30, 0, -44, 0.0, -43.2},  // floor rounds toward minus infinity
        {6, 8, 2, 3, 2.85, 3.8},       // the distance is Euclidean: 10 counts
        {0, 0, 0, 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TransferFunction> f = make("sigmoid:");
        int px, py;
        f->applyi(c.dx, c.dy, &px, &py);
        EXPECT_EQ(px, c.expectedX) << c.dx << "," << c.dy;
        EXPECT_EQ(py, c.expectedY) << c.dx << "," << c.dy;
        double fx, fy;
        f->applyd(c.dx, c.dy, &fx, &fy);
        EXPECT_NEAR(fx, c.exactX, 1e-5) << c.dx << "," << c.dy;
        EXPECT_NEAR(fy, c.exactY, 1e-5) << c.dx << "," << c.dy;
    }
}

TEST_F(SigmoidFunctionTest, SpeedsAtTheLimitsTakeTheLimitGains) {
    // The speeds that applyi computes for 3, 5, 10 and 16 counts along one axis of a 400 cpi,
    // 125 Hz mouse, worked in Python with every float rounding done by struct.pack('f'):
    // metres = f32(counts / 400 * 0.0254), speed = f32(metres * 125), printed with "%.9g" so
    // that they read back as the same floats. Rounded once, f32(3 / 400 * 0.0254 * 125) would
    // be 0.0238125008 instead.
    const std::string at3 = "0.0238124989";
    const std::string at5 = "0.0396874994";
    const std::string at10 = "0.0793749988";
    const std::string at16 = "0.127000004";
    struct Case {
        std::string uri;
        int counts;
        int expected;
    };
    const Case cases[] = {
        // v1 = v2: no ramp; a speed equal to both takes the minimum gain.
        {"sigmoid:?v1=" + at10 + "&v2=" + at10, 10, 2},   // 10 * 0.24
        {"sigmoid:?v1=" + at10 + "&v2=" + at10, 11, 15},  // 11 * 1.44
        // For 3 counts, rounding the speed once instead of twice would give a
        // float just above this one, and with it the maximum gain.
        {"sigmoid:?v1=" + at3 + "&v2=" + at3, 3, 0},      // 3 * 0.24
        // A speed equal to v2 takes the maximum gain, one equal to v1 the minimum.
        {"sigmoid:?v1=" + at5 + "&v2=" + at10, 10, 14},
        {"sigmoid:?v1=" + at5 + "&v2=" + at10, 5, 1},
        // With gmax 6.25 the ramp's value at v2 rounds to 6.2499995: 23 pixels
        // instead of the 24 of the maximum gain (k = 1.5).
        {"sigmoid:?gmax=6.25&v2=" + at16, 16, 24},
        // Equal speeds switch at 0.2 m/s: 10 counts are below, 30 above.
        {"sigmoid:?v1=0.2&v2=0.2", 10, 2},
        {"sigmoid:?v1=0.2&v2=0.2", 30, 43},
    };
    for (const Case& c : cases) {
        CerrCapture errors;
        std::unique_ptr<TransferFunction> f = make(c.uri);
        EXPECT_EQ(errors.text(), "") << c.uri;  // equal speeds are no error
        EXPECT_EQ(run(*f, alongX({c.counts}))[0].first, c.expected) << c.uri << " " << c.counts;
    }
}

TEST_F(SigmoidFunctionTest, DoublePathTakesTheMaximumGainAtTheHighSpeed) {
    // 25 counts of a 1600 counts-per-inch device at 5000 Hz are exactly
    // 1.984375 m/s in double precision. At v2 the gain is the maximum gain
    // itself, not the ramp's value there (which rounds to just below 6).
    mouse.cpi = 1600;
    mouse.hz = 5000;
    std::unique_ptr<TransferFunction> f = make("sigmoid:?v2=1.984375");
    double fx, fy;
    // 25 counts * 6 * 96 ppi / 1600 cpi = 9 pixels (9 exactly in double: 576 / 1600 = 0.36
    // rounds so that 25 times it rounds back to 9).
    f->applyd(25, 0, &fx, &fy);
    EXPECT_EQ(fx, 9.0);
    f->applyd(0, -25, &fx, &fy);
    EXPECT_EQ(fy, -9.0);
}

TEST_F(SigmoidFunctionTest, DoublePathRampHasASinglePrecisionSlope) {
    // Everything in double except the slope (gmax - gmin) / (v2 - v1). Worked in Python, with
    // f32 = struct.pack('f') rounding: slope = f32(5 / f32(f32(0.2) - f32(0.05))) =
    // 33.33333206176758; speed = 10 / 400 * 0.0254 * 125 = 0.079375 m/s; gain = slope *
    // (speed - f32(0.05)) + 1 = 1.979166604479155; x = 10 * (gain * 96 / 400).
    std::unique_ptr<TransferFunction> f = make("sigmoid:");
    double fx, fy;
    f->applyd(10, 0, &fx, &fy);
    EXPECT_EQ(fx, 4.7499998507499717);
    // With the slope in double, 5 / (f32(0.2) - f32(0.05)), the same steps give
    // 4.7499999053776278 instead.
    EXPECT_NE(fx, 4.7499999053776278);
}

TEST_F(SigmoidFunctionTest, IntegerPathCarriesRemaindersPerAxis) {
    struct Case {
        const char* name;
        const char* uri;
        std::vector<Event> events;
        std::vector<Event> expected;
    };
    const std::vector<Case> cases = {
        {"remainder 0.24 per count", "sigmoid:", alongX({1, 1, 1, 1, 1}),
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}}},
        // 0.72 is discarded at the reversal: floor(-0.24) = -1, then 0.76 - 0.24.
        {"reversal discards the remainder", "sigmoid:", alongX({1, 1, 1, -1, -1}),
         {{0, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}}},
        // A zero count keeps the x remainder and the last x count.
        {"zero count changes nothing", "sigmoid:",
         {{1, 0}, {1, 0}, {1, 0}, {0, 5}, {1, 0}, {1, 0}},
         {{0, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {1, 0}}},
        {"y reversal leaves x alone", "sigmoid:",
         {{1, 1}, {1, 1}, {1, 1}, {1, -1}, {1, 1}},
         {{0, 0}, {0, 0}, {0, 0}, {0, -1}, {1, 0}}},
        {"no sub-pixel: never a carry", "sigmoid:?nosubpix",
         alongX({1, 1, 1, 1, 1, 1, 10, 10, 10}),
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {4, 0}, {4, 0}, {4, 0}}},
        // 4.75, then 4.75 + 0.75 and 4.75 + 0.5.
        // k is rounded to float: 7 * 0.24 gives 1.6799999, and 75 counts give
        // 125.99999 rather than 126.
        {"k in single precision", "sigmoid:?gmax=7", alongX({75}), {{125, 0}}},
        {"with sub-pixel the fractions add up", "sigmoid:?nosubpix=false", alongX({10, 10, 10}),
         {{4, 0}, {5, 0}, {5, 0}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TransferFunction> f = make(c.uri);
        EXPECT_EQ(run(*f, c.events), c.expected) << c.name;
    }
}

TEST_F(SigmoidFunctionTest, ClearStateAndDoublePathLeaveNoTrace) {
    const std::vector<Event> events = alongX({1, 1, 1, -1, 10, 1, 1});
    std::unique_ptr<TransferFunction> reference = make("sigmoid:");
    const std::vector<Event> expected = run(*reference, events);

    std::unique_ptr<TransferFunction> f = make("sigmoid:");
    run(*f, alongX({1, 1, 1, 3}));
    f->clearState();
    // applyd between the events reads and changes no state.
    std::vector<Event> got;
    for (const Event& e : events) {
        double dx, dy;
        f->applyd(-7, 3, &dx, &dy);
        got.push_back(run(*f, {e})[0]);
    }
    EXPECT_EQ(got, expected);
}

TEST_F(SigmoidFunctionTest, ReportsDoubtfulSettingsButBuildsAnyway) {
    struct Case {
        const char* uri;
        const char* messages;
        double exactAt1, exactAt30;  // applyd of (1, 0) and (30, 0)
    };
    const Case cases[] = {
        {"sigmoid:", "", 0.24, 43.2},
        // The gain falls with speed: 3 below v1, 2 above v2.
        {"sigmoid:?gmin=3&gmax=2", "Error Gmin > Gmax !!!!\n", 0.72, 14.4},
        // v1 > v2: no ramp, and every speed up to v1 takes the minimum gain.
        {"sigmoid:?v1=0.3&v2=0.2", "Error V1 > V2 !!!!\n", 0.24, 7.2},
        {"sigmoid:?gmin=7&gmax=6&v1=1&v2=0", "Error Gmin > Gmax !!!!\nError V1 > V2 !!!!\n",
         1.68, 50.4},
    };
    for (const Case& c : cases) {
        CerrCapture errors;
        std::unique_ptr<TransferFunction> f = make(c.uri);
        EXPECT_EQ(errors.text(), c.messages) << c.uri;
        double fx, fy;
        f->applyd(1, 0, &fx, &fy);
        EXPECT_NEAR(fx, c.exactAt1, 1e-5) << c.uri;
        f->applyd(30, 0, &fx, &fy);
        EXPECT_NEAR(fx, c.exactAt30, 1e-5) << c.uri;
    }
}

TEST_F(SigmoidFunctionTest, WarnsAboutAForeignScheme) {
    CerrCapture errors;
    URI uri("foo:?gmax=8");
    SigmoidFunction f(uri, &mouse, &display);
    EXPECT_EQ(errors.text(), "SigmoidFunction warning: scheme is 'foo', should be 'sigmoid'\n");
    EXPECT_EQ(run(f, alongX({30}))[0].first, 57);  // 30 * 8 * 0.24 = 57.6
    EXPECT_EQ(f.getURI().asString(), "sigmoid:?gmax=8");
}

TEST_F(SigmoidFunctionTest, DescribesItsConfiguration) {
    struct Case {
        const char* uri;
        const char* compact;
        const char* expanded;
    };
    const Case cases[] = {
        {"sigmoid:", "sigmoid:", "sigmoid:?gmin=1&gmax=6&v1=0.05&v2=0.2&nosubpix=false"},
        {"sigmoid:?gmax=8&nosubpix", "sigmoid:?gmax=8&nosubpix=true",
         "sigmoid:?gmin=1&gmax=8&v1=0.05&v2=0.2&nosubpix=true"},
        // Compared with the defaults in single precision.
        {"sigmoid:?v1=0.05&v2=0.20&gmin=1.0&nosubpix=false", "sigmoid:",
         "sigmoid:?gmin=1&gmax=6&v1=0.05&v2=0.2&nosubpix=false"},
        {"sigmoid:?v2=0.3&gmin=2", "sigmoid:?gmin=2&v2=0.3",
         "sigmoid:?gmin=2&gmax=6&v1=0.05&v2=0.3&nosubpix=false"},
        {"sigmoid:?gmin=0.5&gmax=12.5&v1=0.01&v2=0.5&nosubpix=1",
         "sigmoid:?gmin=0.5&gmax=12.5&v1=0.01&v2=0.5&nosubpix=true",
         "sigmoid:?gmin=0.5&gmax=12.5&v1=0.01&v2=0.5&nosubpix=true"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TransferFunction> f = make(c.uri);
        EXPECT_EQ(f->getURI(false).asString(), c.compact) << c.uri;
        EXPECT_EQ(f->getURI(true).asString(), c.expanded) << c.uri;
    }
}

TEST_F(SigmoidFunctionTest, LargeCountsStayDefined) {
    std::unique_ptr<TransferFunction> f = make("sigmoid:");
    // The sum of squares exceeds the int range; the speed is far above v2.
    int px, py;
    f->applyi(100000, -100000, &px, &py);
    EXPECT_EQ(px, 144000);
    EXPECT_EQ(py, -144000);
    double fx, fy;
    f->applyd(100000, -100000, &fx, &fy);
    EXPECT_DOUBLE_EQ(fx, 144000.0);
    EXPECT_DOUBLE_EQ(fy, -144000.0);

    // Beyond the int range the output saturates.
    std::unique_ptr<TransferFunction> huge = make("sigmoid:?gmax=1e30");
    huge->applyi(30, -30, &px, &py);
    EXPECT_EQ(px, INT_MAX);
    EXPECT_EQ(py, INT_MIN);
}
