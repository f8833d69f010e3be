/*
 * Checks the constant-gain transfer function that the factory builds from "naive:" URIs. Each test
 * creates a function from URI text and then either feeds it counts through applyi, for whole
 * pixels, and applyd, for fractional ones, or reads its description back through getURI. Together
 * they pin down how the gain is read from the query, how results are truncated or saturated, and
 * that nothing carries over from one event to the next.
 */
#include "travik/functions/NaiveConstantFunction.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

using travik::NaiveConstantFunction;
using travik::TransferFunction;
using travik::URI;

namespace {

// The naive function keeps no device, so it is made without any.
std::unique_ptr<TransferFunction> make(const char* uri) {
    // The factory returns a raw pointer that the caller owns, so it is wrapped at once and
    // released when each test drops it.
    return std::unique_ptr<TransferFunction>(TransferFunction::create(uri, nullptr, nullptr));
}

}  // namespace

TEST(NaiveConstantFunctionTest, MultipliesCountsByTheGain) {
    struct Case {
        const char* uri;
        int dx, dy;
        int expectedX, expectedY;        // applyi
        double expectedDx, expectedDy;   // applyd
    };
    // When both parameters are given, cdgain wins over gain in either order: with gain=2 and
    // cdgain=3, 2 counts give 6 and -1 gives -3. Text that is no number reads as a gain of 0. A
    // gain of -1.5 turns 3 counts into -4.5, which applyi cuts to -4.
    const Case cases[] = {
        {"naive:", 3, -3, 3, -3, 3.0, -3.0},
        {"naive:?cdgain=0.5", 3, -3, 1, -1, 1.5, -1.5},  // truncation toward zero
        {"naive:?gain=0.5", 3, -3, 1, -1, 1.5, -1.5},
        {"naive:?gain=2&cdgain=3", 2, -1, 6, -3, 6.0, -3.0},
        {"naive:?cdgain=3&gain=2", 2, -1, 6, -3, 6.0, -3.0},
        {"naive:?cdgain=-1.5", 3, 0, -4, 0, -4.5, 0.0},
        {"naive:?cdgain=abc", 7, 7, 0, 0, 0.0, 0.0},
        // Single precision: float(0.1) * 3 rounded to float, then widened.
        {"naive:?cdgain=0.1", 3, 30, 0, 3, static_cast<double>(3.0f * 0.1f),
         static_cast<double>(30.0f * 0.1f)},
        // Beyond the int range applyi saturates; a NaN gain gives 0 pixels.
        {"naive:?cdgain=1e30", 2, -2, INT_MAX, INT_MIN, static_cast<double>(2.0f * 1e30f),
         static_cast<double>(-2.0f * 1e30f)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TransferFunction> f = make(c.uri);
        // A null result from the factory fails here as well, and ASSERT leaves the test before f
        // is dereferenced below.
        ASSERT_NE(dynamic_cast<NaiveConstantFunction*>(f.get()), nullptr);
        int px, py;
        double fx, fy;
        // No state: the same event gives the same result every time.
        for (int repeat = 0; repeat < 3; ++repeat) {
            f->applyi(c.dx, c.dy, &px, &py);
            EXPECT_EQ(px, c.expectedX) << c.uri;
            EXPECT_EQ(py, c.expectedY) << c.uri;
            f->applyd(c.dx, c.dy, &fx, &fy);
            EXPECT_EQ(fx, c.expectedDx) << c.uri;
            EXPECT_EQ(fy, c.expectedDy) << c.uri;
        }
    }
}

TEST(NaiveConstantFunctionTest, NanGainGivesNoMotion) {
    std::unique_ptr<TransferFunction> f = make("naive:?cdgain=nan");
    // Starting from 1 shows that applyi really writes the zeros.
    int px = 1, py = 1;
    f->applyi(5, -5, &px, &py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    double fx, fy;
    f->applyd(5, -5, &fx, &fy);
    // NaN compares unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(fx));
}

TEST(NaiveConstantFunctionTest, AlwaysDescribesItsGain) {
    struct Case {
        const char* uri;
        const char* description;
    };
    // The description is normalised: the effective gain is written as cdgain whichever name it
    // came in by, and other parameters are dropped.
    const Case cases[] = {
        {"naive:", "naive:?cdgain=1"},
        {"naive:?gain=0.5", "naive:?cdgain=0.5"},
        {"naive:?gain=2&cdgain=3&nosubpix", "naive:?cdgain=3"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TransferFunction> f = make(c.uri);
        EXPECT_EQ(f->getURI(false).asString(), c.description) << c.uri;
        EXPECT_EQ(f->getURI(true).asString(), c.description) << c.uri;
    }
}
