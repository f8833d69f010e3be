/*
 * Checks what the transfer functions share: the factory that picks a class by URI scheme, its
 * fallback to an environment variable for empty text, and the numeric helpers of the base class.
 * The factory tests run against one fixed mouse and display and compare the class made, its
 * description or the error text. The helper tests reach protected members through a small subclass
 * and go through tables of ordinary, limiting and non-finite values, since a plain conversion of
 * an out-of-range float or double to int is undefined in C++.
 */
#include "travik/functions/TransferFunction.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "travik/functions/Composition.h"
#include "travik/functions/ConstantFunction.h"
#include "travik/functions/Interpolation.h"
#include "travik/functions/NaiveConstantFunction.h"
#include "travik/functions/SaturatingConversionsPrivate.h"
#include "travik/functions/SigmoidFunction.h"
#include "travik/functions/SubPixelFunction.h"
#include "travik/functions/XorgFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

using travik::Composition;
using travik::ConstantFunction;
using travik::DummyDisplayDevice;
using travik::DummyZevozozuDevice;
using travik::Interpolation;
using travik::NaiveConstantFunction;
using travik::SigmoidFunction;
using travik::SubPixelFunction;
using travik::TimeStamp;
using travik::TransferFunction;
using travik::URI;
using travik::XorgFunction;
using travik::test::ScopedEnvironment;

namespace {

// Gives the tests access to the protected helpers of the base class.
class ProbeFunction : public TransferFunction {
public:
    // These overrides exist only so that the class can be instantiated; the tests use nothing but
    // the helpers made public below.
    void clearState() override {}
    void applyi(int, int, int*, int*, TimeStamp::nanotime) override {}
    void applyd(int, int, double*, double*, TimeStamp::nanotime) override {}
    URI getURI(bool) const override { return URI("probe:"); }
    using TransferFunction::floorPixels;
    using TransferFunction::normalizeInput;
    using TransferFunction::normalizeOutput;
    using TransferFunction::truncatePixels;
};

// As a function template with a fixed signature, each instance can be stored in a table as a plain
// function pointer. The cast also accepts classes derived from Function.
template <typename Function>
bool isA(const TransferFunction* f) {
    return dynamic_cast<const Function*>(f) != nullptr;
}

class TransferFunctionTest : public ::testing::Test {
protected:
    DummyZevozozuDevice mouse{URI("dummy:?cpi=400&hz=125")};
    DummyDisplayDevice display{URI("dummy:?ppi=96")};

    // Gives the message of the std::runtime_error that creation throws, or a text that equals no
    // expected message when it succeeds. Other exception types pass through and fail the test. A
    // null uri is handed on as it is, which the environment test uses.
    std::string errorOf(const char* uri) {
        try {
            std::unique_ptr<TransferFunction> f(TransferFunction::create(uri, &mouse, &display));
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(no error)";
    }
};

}  // namespace

TEST_F(TransferFunctionTest, DispatchesOnTheScheme) {
    // The fixture directory is joined in at run time, so the same text can serve as both the input
    // and the expected description.
    const std::string interp =
        std::string("interp:") + TRAVIK_TEST_FIXTURES + "/interpolation/worked";
    struct Case {
        std::string text;
        bool (*made)(const TransferFunction*);  // the class the scheme names
        std::string described;                  // getURI() of the result
    };
    // Descriptions are not always the input text: "naive:" comes back with its default gain of 1,
    // and the sub-pixel row adds zero sizes and the default of its inner function.
    const std::vector<Case> cases = {
        {"xorg:?num=3", isA<XorgFunction>, "xorg:?num=3"},
        {interp + "?f=four", isA<Interpolation>, interp + "?f=four"},
        {"subpixel:?transFunc=naive%3A", isA<SubPixelFunction>,
         "subpixel:?cardinality=0&widgetSize=0&transFunc=naive%3A%3Fcdgain%3D1"},
        {"constant:?cdgain=2", isA<ConstantFunction>, "constant:?cdgain=2"},
        {"naive:", isA<NaiveConstantFunction>, "naive:?cdgain=1"},
        {"sigmoid:?gmax=8", isA<SigmoidFunction>, "sigmoid:?gmax=8"},
        {"composition:", isA<Composition>, "composition:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The three forms of create agree.
        URI uri(c.text);
        std::unique_ptr<TransferFunction> made[] = {
            std::unique_ptr<TransferFunction>(TransferFunction::create(uri, &mouse, &display)),
            std::unique_ptr<TransferFunction>(TransferFunction::create(c.text, &mouse, &display)),
            std::unique_ptr<TransferFunction>(
                TransferFunction::create(c.text.c_str(), &mouse, &display)),
        };
        for (const std::unique_ptr<TransferFunction>& f : made) {
            EXPECT_TRUE(c.made(f.get()));
            EXPECT_EQ(f->getURI().asString(), c.described);
        }
        // A scheme that needs no rewriting leaves the caller's URI as it was.
        EXPECT_EQ(uri.asString(), c.text);
    }
}

TEST_F(TransferFunctionTest, UnsupportedSchemesThrowWithTheUriText) {
    // Schemes must match exactly, including case, and "interp" has no long form here. The expected
    // text goes through URI as well, so it follows however that class prints a URI, with query and
    // fragment included.
    for (const char* text : {"interpolation:", "Constant:", "SIGMOID:?gmin=2", "foo:?a=1#f",
                             "constant", "default:"}) {
        EXPECT_EQ(errorOf(text), "Unsupported function: " + URI(text).asString()) << text;
    }
}

TEST_F(TransferFunctionTest, EmptyTextUsesTheEnvironment) {
    const std::string emptyError = "Can't create a TransferFunction from an empty URI...";
    {
        // The blocks end the life of one guard before the next begins, so the settings of the
        // variable do not overlap.
        ScopedEnvironment env("ZEVOZOZU_FUNCTION", nullptr);
        EXPECT_EQ(errorOf(""), emptyError);
        EXPECT_EQ(errorOf(nullptr), emptyError);
    }
    {
        // A variable that is set but empty counts as no default and gives the same error as above.
        ScopedEnvironment env("ZEVOZOZU_FUNCTION", "");
        EXPECT_EQ(errorOf(""), emptyError);
    }
    {
        ScopedEnvironment env("ZEVOZOZU_FUNCTION", "constant:");
        // The cast gives both elements the type const char*; with a bare nullptr the element type
        // of the list could not be deduced.
        for (const char* text : {"", static_cast<const char*>(nullptr)}) {
            std::unique_ptr<TransferFunction> f(TransferFunction::create(text, &mouse, &display));
            EXPECT_NE(dynamic_cast<ConstantFunction*>(f.get()), nullptr);
        }
        // A text that names a function is used as it is.
        std::unique_ptr<TransferFunction> f(TransferFunction::create("naive:", &mouse, &display));
        EXPECT_NE(dynamic_cast<NaiveConstantFunction*>(f.get()), nullptr);
    }
    {
        // The value of the variable goes through the normal choice by scheme, so the error names
        // that value and not the empty text.
        ScopedEnvironment env("ZEVOZOZU_FUNCTION", "bogus:");
        EXPECT_EQ(errorOf(""), "Unsupported function: bogus:");
    }
}

TEST(TransferFunctionSchemesTest, ListsEveryFamily) {
    const std::list<std::string> expected = {"system", "xorg",  "subpixel", "constant",
                                             "interpolation", "naive", "sigmoid",
                                             "composition"};
    // Lists compare element by element, so the order counts too. The entries are family names:
    // "interpolation" stands for the functions that create makes from "interp:".
    EXPECT_EQ(TransferFunction::schemes(), expected);
}

TEST(TransferFunctionNormalizeTest, InputIsExpressedAt400CountsPerInch) {
    struct Case {
        const char* device;
        int dx, dy;
        int expectedX, expectedY;
    };
    // The factor is 400 divided by the counts per inch: 7 counts at 1200 become 2.33 and then 2.
    // At 1 count per inch, 10000000 becomes 4e9, which is beyond the int range. A factor that is
    // infinite or negative is not applied.
    const Case cases[] = {
        {"dummy:?cpi=800", 3, -3, 1, -1},  // 1.5 truncates toward zero
        {"dummy:?cpi=400", 3, -3, 3, -3},
        {"dummy:?cpi=200", 3, -3, 6, -6},
        {"dummy:?cpi=1200", 7, -7, 2, -2},
        {"dummy:?cpi=0", 3, -3, 3, -3},     // infinite factor: unchanged
        {"dummy:?cpi=-400", 3, -3, 3, -3},  // negative factor: unchanged
        // Beyond the int range the result saturates.
        {"dummy:?cpi=1", 10000000, -10000000, INT_MAX, INT_MIN},
    };
    ProbeFunction probe;
    for (const Case& c : cases) {
        DummyZevozozuDevice device{URI(c.device)};
        // The helper overwrites its arguments, so it works on copies and the table keeps its
        // inputs.
        int dx = c.dx, dy = c.dy;
        probe.normalizeInput(&dx, &dy, &device);
        EXPECT_EQ(dx, c.expectedX) << c.device;
        EXPECT_EQ(dy, c.expectedY) << c.device;
    }
}

TEST(TransferFunctionNormalizeTest, OutputIsScaledOnlyForDenseDisplays) {
    struct Case {
        const char* display;
        int dx, dy;
        int expectedX, expectedY;
    };
    // The factor is the pixels per inch divided by 96 and is used only when finite and above 1; a
    // NaN fails that test as well. At 144 it is 1.5, so 3 becomes 4.5 and then 4. Unlike the
    // input, the output is never made smaller.
    const Case cases[] = {
        {"dummy:?ppi=192", 3, 5, 6, 10},
        {"dummy:?ppi=144", 3, -5, 4, -7},  // 4.5 and -7.5 truncate toward zero
        {"dummy:?ppi=96", 3, 5, 3, 5},
        {"dummy:?ppi=72", 3, 5, 3, 5},     // never scaled down
        {"dummy:", 3, 5, 3, 5},            // NaN resolution: unchanged
        {"dummy:?bw=100&bh=100", 3, 5, 3, 5},  // infinite resolution: unchanged
        {"dummy:?ppi=1e300", 1, -1, INT_MAX, INT_MIN},
    };
    ProbeFunction probe;
    for (const Case& c : cases) {
        DummyDisplayDevice display{URI(c.display)};
        int dx = c.dx, dy = c.dy;
        probe.normalizeOutput(&dx, &dy, &display);
        EXPECT_EQ(dx, c.expectedX) << c.display;
        EXPECT_EQ(dy, c.expectedY) << c.display;
    }
}

TEST(TransferFunctionRoundingTest, FloorKeepsTheFraction) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float scaled;
        int pixels;
        float remainder;
    };
    // For finite values within range, pixels plus remainder give the input back, with the
    // remainder from 0 up to but not including 1: -0.25 is -1 + 0.75. Carrying it to the next
    // event therefore loses no motion. INT_MAX has no exact float and rounds up to 2^31, so 2^31
    // itself already counts as too large.
    const Case cases[] = {
        {0.75f, 0, 0.75f},
        {1.5f, 1, 0.5f},
        {-0.25f, -1, 0.75f},
        {-3.0f, -3, 0.0f},
        {0.0f, 0, 0.0f},
        {-2147483648.0f, INT_MIN, 0.0f},
        {2147483520.0f, 2147483520, 0.0f},  // the largest float below 2^31
        // Not finite, or beyond the int range: defined results, no carry.
        {inf, 0, 0.0f},
        {-inf, 0, 0.0f},
        {nan, 0, 0.0f},
        {2147483648.0f, INT_MAX, 0.0f},
        {1e30f, INT_MAX, 0.0f},
        {-2147483904.0f, INT_MIN, 0.0f},  // the next float below -2^31
    };
    for (const Case& c : cases) {
        // A start value that no row expects shows that the remainder is written even where nothing
        // is carried.
        float remainder = 99;
        EXPECT_EQ(ProbeFunction::floorPixels(c.scaled, &remainder), c.pixels) << c.scaled;
        EXPECT_EQ(remainder, c.remainder) << c.scaled;
    }
}

TEST(TransferFunctionRoundingTest, WholeValuesSaturateEvenWhenInfinite) {
    // The rule of the truncating and rounding emulation paths: unlike the floor of the
    // functions above, an infinite value saturates; NaN still gives 0.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value, whole;
        int pixels;
        float remainder;
    };
    // The caller has already rounded or truncated, and the helper converts that whole value and
    // keeps the difference: 2.5 rounded to 3 leaves -0.5. For an infinite value the difference
    // would be infinity minus infinity, a NaN that would spoil later sums, so the remainder is 0
    // instead.
    const Case cases[] = {
        {1.75f, 1.0f, 1, 0.75f},     // truncated
        {-1.75f, -1.0f, -1, -0.75f},  // truncated: the remainder keeps the sign
        {2.5f, 3.0f, 3, -0.5f},      // rounded
        {inf, inf, INT_MAX, 0.0f},
        {-inf, -inf, INT_MIN, 0.0f},
        {nan, nan, 0, 0.0f},
        {3e9f, 3e9f, INT_MAX, 0.0f},
        {-2147483648.0f, -2147483648.0f, INT_MIN, 0.0f},
    };
    for (const Case& c : cases) {
        float remainder = 99;
        EXPECT_EQ(travik::detail::wholeWithRemainder(c.value, c.whole, &remainder), c.pixels)
            << c.value;
        EXPECT_EQ(remainder, c.remainder) << c.value;
    }
}

TEST(TransferFunctionRoundingTest, TruncationSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int expected;
    };
    // A double holds every int exactly, so the limits are sharp: 2147483647.9 still truncates to
    // INT_MAX and -2147483648.9 to INT_MIN, while the values one whole step further out saturate.
    // NaN has no nearest limit and gives 0.
    const Case cases[] = {
        {1.9, 1},
        {-1.9, -1},
        {2147483647.9, INT_MAX},
        {-2147483648.9, INT_MIN},
        {2147483648.0, INT_MAX},
        {-2147483649.0, INT_MIN},
        {inf, INT_MAX},
        {-inf, INT_MIN},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ProbeFunction::truncatePixels(c.value), c.expected) << c.value;
}
