/*
 * Checks a transfer function that wraps an inner one and lowers its gain at low hand speed, so
 * that moves smaller than a pixel become usable. At set-up the wrapper derives two gains and two
 * speeds from the inner function, the devices, the cardinality and the widget size. Afterwards
 * applyd blends between the optimal gain and the inner gain by the speed since the last event,
 * while applyi gives the inner function's whole pixels. The time of the last event is state, so an
 * applyd result depends on the events sent before it.
 */
#include "travik/functions/SubPixelFunction.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>

#include "travik/foundation/TimeStamp.h"
#include "travik/foundation/URI.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

namespace travik {
namespace {

// An arbitrary real-looking moment, so that the first event after
// construction (last time 0) sees an elapsed time of decades.
const TimeStamp::nanotime kStart = 1500000000000000000LL;
// The time between reports at 125 Hz. One count of a 400 counts-per-inch device in this time is
// 1/400 inch in 8 ms, a speed of 0.3125 inches per second.
const TimeStamp::nanotime k8ms = 8 * TimeStamp::one_millisecond;

// A 400 counts-per-inch device at 125 Hz and a 96 pixels-per-inch display:
// 'constant:?cdgain=4' then gives 0.96 pixels per count.
class SubPixelFunctionTest : public ::testing::Test {
protected:
    // The display needs an explicit ppi: a plain "dummy:" display has NaN pixels per inch, which
    // the test of degenerate devices relies on.
    SubPixelFunctionTest() : mouse(URI("dummy:")), display(URI("dummy:?ppi=96")) {}

    // The factory form: the inner URI goes percent-encoded into "transFunc".
    std::unique_ptr<TransferFunction> make(const std::string& inner, const std::string& settings) {
        std::string text = "subpixel:?" + settings;
        // The separator is added only after real settings, so empty ones give
        // "subpixel:?transFunc=..." without an empty parameter in front.
        if (!settings.empty()) text += "&";
        // Encoding keeps the "?" and "&" of the inner URI from being read as part of the outer
        // query.
        text += "transFunc=" + URI::encode(inner, 1);
        return std::unique_ptr<TransferFunction>(TransferFunction::create(text, &mouse, &display));
    }

    // The typed form of make, for tests that use members of SubPixelFunction itself. It checks
    // with EXPECT because the ASSERT macros of gtest need a function that returns void.
    std::unique_ptr<SubPixelFunction> makeSubPixel(const std::string& inner,
                                                   const std::string& settings) {
        std::unique_ptr<TransferFunction> function = make(inner, settings);
        SubPixelFunction* subpixel = dynamic_cast<SubPixelFunction*>(function.get());
        EXPECT_NE(subpixel, nullptr);
        // Both pointers name one object, so the base-class owner must give it up before the typed
        // owner takes it; otherwise it would be deleted twice.
        function.release();
        return std::unique_ptr<SubPixelFunction>(subpixel);
    }

    // The functions are given pointers to these two devices. As fixture members they live until
    // the test body has ended, so they outlast functions held by its local variables.
    DummyZevozozuDevice mouse;
    DummyDisplayDevice display;
};

TEST_F(SubPixelFunctionTest, WorkedExampleSetUp) {
    // The capture has to start before construction, because the diagnostics are written while the
    // function sets itself up.
    testing::internal::CaptureStderr();
    auto f = makeSubPixel("constant:?cdgain=4", "cardinality=1000&widgetSize=200&debugLevel=1");
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_DOUBLE_EQ(f->getOnePixelGain(), 4.0);
    // One pixel per report at 125 Hz is 125 pixels, or 125/96 inches, per second on the screen.
    // Divided by the gain of 4 this is the hand speed in inches per second that produces it.
    EXPECT_DOUBLE_EQ(f->getOnePixelVelocity(), 125.0 / 96.0 / 4.0);  // about 0.3255
    // The report rate divided by 1000 and by the human resolution: 125 / 1000 / 400. The
    // cardinality plays no part; the refusal test gets the same value with 100.
    EXPECT_DOUBLE_EQ(f->getUsefulVelocity(), 0.0003125);
    // 200 pixels for 1000 values is 0.2 pixels per value. At one value per step of 1/400 inch that
    // makes 80 pixels per inch of hand motion, on a display with 96 pixels per inch.
    EXPECT_DOUBLE_EQ(f->getOptimalGain(), 80.0 / 96.0);  // about 0.8333
    EXPECT_EQ(f->getHumanResolution(), 400);
    int cardinality = -1, size = -1;
    f->getCardinalitySize(&cardinality, &size);
    EXPECT_EQ(cardinality, 1000);
    EXPECT_EQ(size, 200);

    // The whole text is compared, so the order of the lines and the six significant digits of the
    // numbers are fixed too.
    EXPECT_EQ(err,
              "One pixel gain starts when input displacement is 2 or more\n"
              "One pixel gain Gpix: 4\n"
              "One pixel velocity Vpix: 0.325521\n"
              "Optimal gain Gopt: 0.833333\n"
              "Useful velocity Vuse: 0.0003125\n");
}

// Each row is one event after a first event at kStart (which, decades after
// the last time 0, runs at a speed near 0 and so at Gopt).
TEST_F(SubPixelFunctionTest, BlendsGainBySpeed) {
    struct Case {
        const char* what;
        int dx, dy;
        TimeStamp::nanotime after;
        double x, y;
    };
    // First row: the speed is 0.3125, so w = (0.3125 - 0.0003125) / (0.325521 - 0.0003125), about
    // 0.96, and the gain is 0.8333 + 0.96 * (4 - 0.8333), about 3.873. Times 96/400 = 0.24 pixels
    // per count this gives 0.92957. The weight stays within 0 and 1: 3 counts in 8 ms are faster
    // than Vpix and get the inner gain, 3 * 0.96 = 2.88, while 5 counts in 1000 s are slower than
    // Vuse and get Gopt, 0.2 pixels per count.
    const Case cases[] = {
        {"w about 0.96", 1, 0, k8ms, 0.9295708, 0.0},
        {"w about 0.0067", 1, 0, TimeStamp::one_second, 0.2051121, 0.0},
        {"w above 1: the inner gain", 3, 0, k8ms, 2.88, 0.0},
        {"speed does not depend on the sign", -1, 0, k8ms, -0.9295708, 0.0},
        {"diagonal: distance 5, inner gain", 3, 4, k8ms, 2.88, 3.84},
        {"slow diagonal: Gopt", 3, 4, 1000 * TimeStamp::one_second, 0.6, 0.8},
        {"same time stamp: infinite speed, inner gain", 1, 0, 0, 0.96, 0.0},
        // Squares of these counts overflow an int; the sum is taken in double.
        {"huge counts", 50000, -50000, k8ms, 48000.0, -48000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new function for each row starts with last time 0, so no row depends on the time stamp
        // left by the row before.
        auto f = make("constant:?cdgain=4", "cardinality=1000&widgetSize=200");
        double x = -1, y = -1;
        f->applyd(1, 0, &x, &y, kStart);
        EXPECT_NEAR(x, 0.2, 1e-6);  // Gopt * 0.24 pixels per count
        // One gain, found from the length of the move, scales both axes, so the direction is kept:
        // (3, 4) becomes (0.6, 0.8) at Gopt.
        f->applyd(c.dx, c.dy, &x, &y, kStart + c.after);
        EXPECT_NEAR(x, c.x, 1e-6);
        EXPECT_NEAR(y, c.y, 1e-6);
    }
}

TEST_F(SubPixelFunctionTest, PerEventDiagnosticsAtLevelTwo) {
    testing::internal::CaptureStderr();
    auto f = make("constant:?cdgain=4", "cardinality=1000&widgetSize=200&debugLevel=2");
    double x, y;
    f->applyd(1, 0, &x, &y, kStart);
    // Drops the set-up lines and the gains of the first event. It also ends the capture, which
    // must happen before the next one starts, as gtest allows one stderr capture at a time.
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    f->applyd(1, 0, &x, &y, kStart + k8ms);
    // The gains are printed before the pixel density is applied: 3.87321 * 0.24 is the 0.92957 of
    // the first row in BlendsGainBySpeed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Original gain: 4\nComputed gain: 3.87321\n");

    // Level 1 is silent per event.
    testing::internal::CaptureStderr();
    auto quiet = make("constant:?cdgain=4", "cardinality=1000&widgetSize=200&debugLevel=1");
    // Level 1 still prints at set-up. Those lines are dropped here so that the next capture holds
    // only what the event writes.
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    quiet->applyd(1, 0, &x, &y, kStart);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(SubPixelFunctionTest, ZeroMotionGivesZeroAndStillCountsAsAnEvent) {
    auto f = make("constant:?cdgain=4", "cardinality=1000&widgetSize=200");
    double x = -1, y = -1;
    f->applyd(1, 0, &x, &y, kStart);
    f->applyd(0, 0, &x, &y, kStart + TimeStamp::one_second);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    // The (0, 0) event moved the last time: 8 ms after it is fast again.
    f->applyd(1, 0, &x, &y, kStart + TimeStamp::one_second + k8ms);
    // Had the (0, 0) event left the last time alone, 1.008 s would have passed and the result
    // would be about 0.205.
    EXPECT_NEAR(x, 0.9295708, 1e-6);
}

// With TimeStamp::undef the function takes the time itself and remembers it like a given one, so
// the second event is measured against the first.
TEST_F(SubPixelFunctionTest, UndefinedTimeReadsTheClock) {
    auto f = make("constant:?cdgain=4", "cardinality=1000&widgetSize=200");
    double x, y;
    // Decades since the last time 0: Gopt.
    f->applyd(3, 0, &x, &y, TimeStamp::undef);
    EXPECT_NEAR(x, 0.6, 1e-6);
    // Right after (anything up to about 23 ms): at or above Vpix, inner gain.
    f->applyd(3, 0, &x, &y, TimeStamp::undef);
    EXPECT_NEAR(x, 2.88, 1e-9);
}

// A time stamp far before the previous one: the difference leaves the 64-bit
// range, the elapsed time is negative and the weight falls back to Gopt.
TEST_F(SubPixelFunctionTest, TimeGoingBackwardsGivesTheOptimalGain) {
    auto f = make("constant:?cdgain=4", "cardinality=1000&widgetSize=200");
    double x, y;
    // Almost 2^63 ns after the initial last time 0, so this event is slow. It leaves a last time
    // so large that the distance to a stamp far below zero no longer fits in 64 bits.
    f->applyd(1, 0, &x, &y, INT64_MAX - 1);
    f->applyd(1, 0, &x, &y, TimeStamp::min);
    EXPECT_NEAR(x, 0.2, 1e-6);
    f->applyd(1, 0, &x, &y, TimeStamp::min - k8ms);
    EXPECT_NEAR(x, 0.2, 1e-6);
}

TEST_F(SubPixelFunctionTest, ClearStateForgetsTheLastTimeAndClearsTheInnerFunction) {
    auto f = make("constant:?cdgain=4", "cardinality=1000&widgetSize=200");
    double x, y;
    f->applyd(1, 0, &x, &y, kStart);
    f->clearState();
    // Only 8 ms after the event before the clear, but the last time is 0 again, so the elapsed
    // time is decades and Gopt applies.
    f->applyd(1, 0, &x, &y, kStart + k8ms);
    EXPECT_NEAR(x, 0.2, 1e-6);  // slow again, not 0.9296

    int px, py;
    f->applyi(1, 0, &px, &py, kStart);  // 0, remainder 0.96
    f->clearState();
    f->applyi(1, 0, &px, &py, kStart);
    EXPECT_EQ(px, 0);  // without the clear the remainder would give 1
}

TEST_F(SubPixelFunctionTest, ApplyiIsTheInnerFunctions) {
    // Blending active, refused because Gopt is above Gpix, switched off, and without a
    // cardinality: applyi has to give the same pixels in all four states.
    const char* settings[] = {"cardinality=1000&widgetSize=200", "cardinality=100&widgetSize=200",
                              "isOn=false", ""};
    for (const char* s : settings) {
        SCOPED_TRACE(s);
        // Keeps the warning that the refused row prints at construction out of the test output.
        testing::internal::CaptureStderr();
        auto f = make("constant:?cdgain=4", s);
        testing::internal::GetCapturedStderr();
        // Each count adds 0.96 to what was left: 0.96 gives 0, 1.92 gives 1 and leaves 0.92, 1.88
        // gives 1 and leaves 0.88, and so on.
        const int expected[] = {0, 1, 1, 1, 1};  // 0.96 per count, carried
        for (int want : expected) {
            int px = -1, py = -1;
            f->applyi(1, 0, &px, &py, kStart);
            EXPECT_EQ(px, want);
            EXPECT_EQ(py, 0);
        }
    }
}

TEST_F(SubPixelFunctionTest, OffSettingsForwardApplydToTheInnerFunction) {
    struct Case {
        const char* settings;
        const char* stderrText;
        int cardinality, size;
    };
    // Switching off with isOn keeps the stored cardinality and size, while a refusal or a value
    // that is missing or not above 0 sets both to 0. Only the refusal warns: 400 * 200 / 100 / 96
    // is a Gopt of 8.33, above the Gpix of 4.
    const Case cases[] = {
        {"cardinality=1000&widgetSize=200&isOn=false", "", 1000, 200},
        {"cardinality=100&widgetSize=200", "Warning: Gopt > Gpix. No subpixeling\n", 0, 0},
        {"cardinality=0&widgetSize=200", "", 0, 0},
        {"cardinality=1000&widgetSize=-5", "", 0, 0},
        {"", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        testing::internal::CaptureStderr();
        auto f = makeSubPixel("constant:?cdgain=4", c.settings);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
        int cardinality = -1, size = -1;
        f->getCardinalitySize(&cardinality, &size);
        EXPECT_EQ(cardinality, c.cardinality);
        EXPECT_EQ(size, c.size);
        double x, y;
        f->applyd(1, -2, &x, &y, kStart);
        // A second later the move is slow: with cardinality 1000 and size 200, blending would give
        // about 0.21 for x. The full 0.96 shows that it is bypassed.
        f->applyd(1, -2, &x, &y, kStart + TimeStamp::one_second);
        EXPECT_DOUBLE_EQ(x, 0.96);
        EXPECT_DOUBLE_EQ(y, -1.92);
    }
}

TEST_F(SubPixelFunctionTest, RefusalKeepsTheComputedGainAndSpeed) {
    testing::internal::CaptureStderr();
    auto f = makeSubPixel("constant:?cdgain=4", "cardinality=100&widgetSize=200&debugLevel=1");
    const std::string err = testing::internal::GetCapturedStderr();
    // The warning stands before the lines for Gopt and Vuse, so both are still computed and
    // reported after a refusal. A search is enough, since the one-pixel lines in front belong to
    // another test.
    EXPECT_NE(err.find("Warning: Gopt > Gpix. No subpixeling\nOptimal gain Gopt: 8.33333\n"
                       "Useful velocity Vuse: 0.0003125\n"),
              std::string::npos)
        << err;
    EXPECT_DOUBLE_EQ(f->getOptimalGain(), 800.0 / 96.0);
}

TEST_F(SubPixelFunctionTest, HumanResolutionIsClamped) {
    struct Case {
        const char* device;
        const char* settings;
        int human;
    };
    // The request is first raised to at least 200 and then limited to the device's counts per
    // inch, so the device has the last word: 100 on a 150 counts-per-inch device becomes 200 and
    // then 150, not 200.
    const Case cases[] = {
        {"dummy:", "", 400},
        {"dummy:", "resHuman=100", 200},
        {"dummy:", "resHuman=300", 300},
        {"dummy:", "resHuman=1000", 400},
        {"dummy:?cpi=800", "resHuman=1000", 800},
        {"dummy:?cpi=150", "resHuman=100", 150},
        // float(2147483647) is 2^31, one more than an int holds.
        {"dummy:?cpi=2147483647", "resHuman=2147483647", INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.settings);
        DummyZevozozuDevice device{URI(c.device)};
        // Built by hand because make uses the fixture's mouse and each row needs a device of its
        // own. "%3A" is the encoded colon of "constant:".
        std::string text = "subpixel:?transFunc=constant%3A";
        if (*c.settings) text += std::string("&") + c.settings;
        std::unique_ptr<TransferFunction> function(
            TransferFunction::create(text, &device, &display));
        // A cast to a reference throws std::bad_cast for a wrong type, so no null pointer can be
        // used here.
        EXPECT_EQ(dynamic_cast<SubPixelFunction&>(*function).getHumanResolution(), c.human);
    }
}

// Resolutions and rates of 0 or NaN are outside what the function is made
// for; they still give plain floating-point results and no int conversion
// of a NaN or infinity (the sanitizer build checks the latter).
TEST_F(SubPixelFunctionTest, DegenerateDevicesStayDefined) {
    DummyZevozozuDevice still{URI("dummy:?cpi=0&hz=0")};
    DummyDisplayDevice blank{URI("dummy:")};  // NaN pixels per inch
    SubPixelFunction f(URI("subpixel:?cardinality=1000&widgetSize=200"),
                       URI("constant:?cdgain=4"), &still, &blank);
    // The limit of 0 counts per inch comes after the lower bound of 200, so the result is 0.
    EXPECT_EQ(f.getHumanResolution(), 0);
    double x, y;
    // No values are expected from applyd; the two calls only run the arithmetic, once after
    // decades and once after 8 ms.
    f.applyd(1, 0, &x, &y, kStart);
    f.applyd(1, 0, &x, &y, kStart + k8ms);
    int px = -1, py = -1;
    f.applyi(1, 0, &px, &py, kStart);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
}

TEST_F(SubPixelFunctionTest, SettersRecomputeOnlyWhereTheyShould) {
    auto f = makeSubPixel("constant:?cdgain=4", "cardinality=1000&widgetSize=200");
    // This setter only stores the value. Gopt and Vuse follow at the next setCardinalitySize, so
    // the order of the two calls matters.
    f->setHumanResolution(200);
    EXPECT_EQ(f->getHumanResolution(), 200);
    EXPECT_DOUBLE_EQ(f->getOptimalGain(), 80.0 / 96.0);  // not recomputed yet
    f->setCardinalitySize(1000, 200);
    // Half the human resolution halves Gopt, 200 * 200 / 1000 / 96, and doubles Vuse to 0.000625.
    EXPECT_DOUBLE_EQ(f->getOptimalGain(), 40.0 / 96.0);
    EXPECT_DOUBLE_EQ(f->getUsefulVelocity(), 125.0 / 1000.0 / 200.0);

    f->setSubPixeling(false);
    EXPECT_FALSE(f->getSubPixeling());
    f->setSubPixeling(true);
    EXPECT_TRUE(f->getSubPixeling());

    testing::internal::CaptureStderr();
    f->setCardinalitySize(10, 200);  // Gopt 8.33 > Gpix 4
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: Gopt > Gpix. No subpixeling\n");
    int cardinality = -1, size = -1;
    f->getCardinalitySize(&cardinality, &size);
    // A refusal through the setter clears both values just as one during construction does.
    EXPECT_EQ(cardinality, 0);
    EXPECT_EQ(size, 0);
}

TEST_F(SubPixelFunctionTest, LowerCaseWidgetSizeWins) {
    // Gopt must stay below Gpix here, or a refusal would set the size to 0: 400 * 300 / 1000 / 96
    // is 1.25, well under 4.
    auto f = makeSubPixel("constant:?cdgain=4", "cardinality=1000&widgetSize=500&widgetsize=300");
    int cardinality, size;
    f->getCardinalitySize(&cardinality, &size);
    EXPECT_EQ(size, 300);
    auto g = makeSubPixel("constant:?cdgain=4", "cardinality=1000&widgetsize=250");
    g->getCardinalitySize(&cardinality, &size);
    EXPECT_EQ(size, 250);
}

TEST_F(SubPixelFunctionTest, InnerFunctionThatNeverReachesOnePixel) {
    // A gain of 2^-7 (exact in float): 127 counts give 0.238 pixels. The
    // 127-count output over 128 makes Gpix 127/128 of the gain.
    testing::internal::CaptureStderr();
    // No cardinality is given, so nothing is blended, yet the one-pixel gain is still measured and
    // reported.
    auto f = makeSubPixel("constant:?cdgain=0.0078125", "debugLevel=1");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("One pixel gain starts when input displacement is 128 or more\n"), 0u);
    EXPECT_DOUBLE_EQ(f->getOnePixelGain(), 0.0078125 * 127 / 128);
}

TEST_F(SubPixelFunctionTest, DescribesItselfWithTheEncodedInnerURI) {
    auto f = makeSubPixel("constant:?cdgain=2", "cardinality=1000&widgetSize=200&isOn=false");
    // The short form leaves out resHuman while it equals the default of 400. isOn appears in
    // neither form, so a function created from this text does not inherit the switched-off state.
    EXPECT_EQ(f->getURI(false).asString(),
              "subpixel:?cardinality=1000&widgetSize=200&transFunc=constant%3A%3Fcdgain%3D2");
    // The inner function is asked for its long form too, which adds nosubpix. Its "&" is written
    // as %26 and so does not split the outer query.
    EXPECT_EQ(f->getURI(true).asString(),
              "subpixel:?cardinality=1000&widgetSize=200"
              "&transFunc=constant%3A%3Fcdgain%3D2%26nosubpix%3Dfalse&resHuman=400");
    EXPECT_EQ(f->getInnerURI(false).asString(), "constant:?cdgain=2");

    f->setHumanResolution(250);
    // A negative cardinality turns the blending off, and the description then shows 0 for both
    // values rather than the -1 and 200 passed in.
    f->setCardinalitySize(-1, 200);
    EXPECT_EQ(f->getURI(false).asString(),
              "subpixel:?cardinality=0&widgetSize=0&transFunc=constant%3A%3Fcdgain%3D2"
              "&resHuman=250");
}

TEST_F(SubPixelFunctionTest, TextFormLoadsBackUnlessTheInnerURIHasAPlus) {
    struct Case {
        const char* inner;
        const char* innerBack;
    };
    const Case cases[] = {
        {"constant:?cdgain=2", "constant:?cdgain=2"},
        {"sigmoid:?gmax=8&nosubpix=true", "sigmoid:?gmax=8&nosubpix=true"},
        // Large numbers are written without a "+" in the exponent (1e06),
        // so the second decoding leaves them alone.
        {"constant:?cdgain=1000000", "constant:?cdgain=1e06"},
        // A "+" of the inner URI's own text becomes a space.
        {"naive:?cdgain=+2&x=a+b", "naive:?cdgain=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inner);
        auto f = make(c.inner, "cardinality=1000&widgetSize=200&resHuman=300");
        const std::string text = f->getURI(false).asString();
        std::unique_ptr<TransferFunction> back(TransferFunction::create(text, &mouse, &display));
        EXPECT_EQ(dynamic_cast<SubPixelFunction&>(*back).getInnerURI(false).asString(),
                  c.innerBack);
        // The inner URI differs from row to row, so only the text around it is checked: the sizes
        // come first and resHuman comes last.
        const std::string query = back->getURI(false).query;
        EXPECT_EQ(query.find("cardinality=1000&widgetSize=200&transFunc="), 0u) << query;
        const std::string tail = "&resHuman=300";
        EXPECT_EQ(query.rfind(tail), query.size() - tail.size()) << query;
    }
}

TEST_F(SubPixelFunctionTest, DecodeURIDecodesTwice) {
    // Two passes turn %253A into %3A and then into a colon. Text encoded once is finished after
    // the first pass, and plain text passes through both unchanged.
    URI twice("subpixel:?transFunc=constant%253A%253Fcdgain%253D3");
    URI once("subpixel:?transFunc=constant%3A%3Fcdgain%3D3");
    URI plain("subpixel:?transFunc=constant:?cdgain=3");
    for (URI* u : {&twice, &once, &plain}) {
        SCOPED_TRACE(u->asString());
        const URI decoded = SubPixelFunction::decodeURI(*u);
        EXPECT_EQ(decoded.scheme, "constant");
        EXPECT_EQ(decoded.query, "cdgain=3");
    }
    // Without transFunc the result is an empty URI, which is why the error for such a text in
    // InnerFunctionErrorsPropagate ends right after the colon.
    URI none("subpixel:?cardinality=3");
    EXPECT_TRUE(SubPixelFunction::decodeURI(none).isEmpty());
}

TEST_F(SubPixelFunctionTest, OtherConstructors) {
    // One URI for both: the inner function sees the sub-pixel keys too.
    SubPixelFunction single(std::string("constant:?cdgain=4&cardinality=1000&widgetSize=200"),
                            &mouse, &display);
    int cardinality, size;
    single.getCardinalitySize(&cardinality, &size);
    EXPECT_EQ(cardinality, 1000);
    EXPECT_EQ(size, 200);
    // The sub-pixel keys in the shared URI are not repeated in the description of the inner
    // function.
    EXPECT_EQ(single.getInnerURI().asString(), "constant:");

    SubPixelFunction fromChars("sigmoid:?cardinality=1000&widgetSize=100", &mouse, &display);
    EXPECT_EQ(fromChars.getInnerURI().scheme, "sigmoid");

    // Only the settings of the first URI matter to this constructor; its scheme need not be
    // "subpixel", as that choice belongs to the factory.
    SubPixelFunction pair(URI("x:?cardinality=1000&widgetSize=200"), URI("constant:?cdgain=4"),
                          &mouse, &display);
    double x, y;
    pair.applyd(1, 0, &x, &y, kStart);
    pair.applyd(1, 0, &x, &y, kStart + k8ms);
    EXPECT_NEAR(x, 0.9295708, 1e-6);
}

TEST_F(SubPixelFunctionTest, InnerFunctionErrorsPropagate) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The message names the inner URI, not the outer text. The second row also shows that the
    // scheme is compared with regard to case.
    const Case cases[] = {
        {"subpixel:?cardinality=1000", "Unsupported function: "},
        {"subpixel:?transFunc=Constant%3A", "Unsupported function: Constant:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // If no exception comes, the delete frees the function before the failure is recorded.
            delete TransferFunction::create(c.text, &mouse, &display);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The cast picks the const char* constructor; a bare nullptr does not name one of the pointer
    // and string overloads clearly.
    EXPECT_THROW(SubPixelFunction(static_cast<const char*>(nullptr), &mouse, &display),
                 std::runtime_error);
}

}  // namespace
}  // namespace travik
