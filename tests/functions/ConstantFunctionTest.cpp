#include "travik/functions/ConstantFunction.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "tests/functions/FunctionTestFixture.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

using travik::ConstantFunction;
using travik::DummyDisplayDevice;
using travik::DummyZevozozuDevice;
using travik::TransferFunction;
using travik::URI;

namespace {

// A 400 counts-per-inch mouse; with the default gain of 4 the factor k is
// ppi / 100, so the display's resolution sets it: 96 gives 0.96, 75 the
// exactly representable 0.75.
class ConstantFunctionTest : public travik::test::FunctionTestFixture<ConstantFunction> {
protected:
    // applyi of each count on both axes; the x results (y must agree).
    std::vector<int> run(TransferFunction& f, const std::vector<int>& counts) {
        std::vector<int> out;
        for (int d : counts) {
            int px = 12345, py = 12345;
            f.applyi(d, d, &px, &py);
            EXPECT_EQ(px, py) << "the axes are handled alike";
            out.push_back(px);
        }
        return out;
    }
};

}  // namespace

TEST_F(ConstantFunctionTest, IntegerPathCarriesRemainders) {
    struct Case {
        const char* uri;
        double ppi;
        std::vector<int> counts;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        // k = 0.96: remainders 0.96, 0.92, 0.88, ...
        {"constant:", 96, {1, 1, 1, 1, 1}, {0, 1, 1, 1, 1}},
        // Floor: a negative motion gives its first pixel at once; remainders
        // 0.04, 0.08, 0.12.
        {"constant:", 96, {-1, -1, -1}, {-1, -1, -1}},
        // k = 0.75 exactly: remainders 0.75, 0.5, 0.25, 0 and again.
        {"constant:", 75, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 0, 1, 1, 1}},
        {"constant:", 75, {-1, -1, -1, -1, -1}, {-1, -1, -1, 0, -1}},
        // A reversal keeps the remainder: 0.75 - 1.5 = -0.75 gives -1, then
        // 0.25 + 0.75 = 1.
        {"constant:", 75, {1, -2, 1}, {0, -1, 1}},
        // k = 1.5: 4.5 gives 4 and keeps 0.5; -4.5 + 0.5 gives -4.
        {"constant:?cdgain=8", 75, {3, -3}, {4, -4}},
        // Single precision: k = float(96 * 1.3) / 400 = 0.31199998, and 125
        // counts give 38.999998 rather than 39.
        {"constant:?cdgain=1.3", 96, {125}, {38}},
        // The no-sub-pixel flag: |3| >= 2.88 gives the raw 3; k = 2 gives 6.
        {"constant:?nosubpix", 96, {3, 1, -1}, {3, 1, -1}},
        {"constant:?nosubpix", 200, {3}, {6}},
        // k = 1.5: 1.5 gives 1 and keeps 0.5; then 0 is not >= 0.5 and the
        // remainder stays, so the next count gives 2.
        {"constant:?nosubpix=true", 150, {1, 0, 1}, {1, 0, 2}},
        // k = 1.5: -1.5 + 0.5 is no larger than the raw -1, which therefore
        // passes and clears the remainder.
        {"constant:?nosubpix", 150, {1, -1, 1}, {1, -1, 1}},
        // The magnitudes are compared: with k = -1 the scaled 1 is as large as
        // the raw -1, so -1 passes.
        {"constant:?nosubpix&cdgain=-4", 100, {-1, 2}, {-1, 2}},
        {"constant:?cdgain=-4", 100, {-1, 2}, {1, -2}},
        {"constant:?nosubpix=false", 96, {3}, {2}},
    };
    for (const Case& c : cases) {
        display.ppi = c.ppi;
        std::unique_ptr<TransferFunction> f = make(c.uri);
        EXPECT_EQ(run(*f, c.counts), c.expected) << c.uri << " at " << c.ppi << " ppi";
    }
}

TEST_F(ConstantFunctionTest, AxesKeepSeparateRemainders) {
    display.ppi = 75;
    std::unique_ptr<TransferFunction> f = make("constant:");
    int px, py;
    f->applyi(1, 0, &px, &py);
    f->applyi(1, 0, &px, &py);
    EXPECT_EQ(px, 1);
    EXPECT_EQ(py, 0);
    f->applyi(0, 1, &px, &py);  // a fresh y axis: 0.75 gives 0
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    f->applyi(1, 1, &px, &py);  // x: 0.5 + 0.75, y: 0.75 + 0.75
    EXPECT_EQ(px, 1);
    EXPECT_EQ(py, 1);
}

TEST_F(ConstantFunctionTest, ClearStateForgetsRemainders) {
    std::unique_ptr<TransferFunction> f = make("constant:");
    run(*f, {1, 1, -1, 1, 1, 1});
    f->clearState();
    EXPECT_EQ(run(*f, {1, 1, 1, 1, 1}), (std::vector<int>{0, 1, 1, 1, 1}));
}

TEST_F(ConstantFunctionTest, DoublePathIsUnroundedAndLeavesRemainders) {
    std::unique_ptr<TransferFunction> f = make("constant:");
    run(*f, {1});  // remainder 0.96
    double px, py;
    f->applyd(1, -1, &px, &py);
    EXPECT_DOUBLE_EQ(px, 0.96);
    EXPECT_DOUBLE_EQ(py, -0.96);
    // Unchanged remainder: the integer path goes on as if applyd had not run.
    EXPECT_EQ(run(*f, {1, 1, 1, 1}), (std::vector<int>{1, 1, 1, 1}));

    // The double path is computed in double precision: the gain 0.1 is a
    // float, the rest is not rounded to float.
    std::unique_ptr<TransferFunction> g = make("constant:?cdgain=0.1");
    g->applyd(3, 0, &px, &py);
    EXPECT_DOUBLE_EQ(px, 3 * (static_cast<double>(0.1f) * 96.0) / 400.0);
    EXPECT_EQ(py, 0.0);
}

TEST_F(ConstantFunctionTest, ResolutionsAreReadAtEveryEvent) {
    std::unique_ptr<TransferFunction> f = make("constant:");
    double px, py;
    f->applyd(10, 0, &px, &py);
    EXPECT_DOUBLE_EQ(px, 9.6);
    mouse.cpi = 800;
    f->applyd(10, 0, &px, &py);
    EXPECT_DOUBLE_EQ(px, 4.8);
    display.ppi = 192;
    int ix, iy;
    f->applyi(10, 0, &ix, &iy);
    EXPECT_EQ(ix, 9);  // k = 0.96 again
}

TEST_F(ConstantFunctionTest, DescribesItsConfiguration) {
    struct Case {
        const char* uri;
        const char* compact;
        const char* expanded;
    };
    const Case cases[] = {
        {"constant:", "constant:", "constant:?cdgain=4&nosubpix=false"},
        {"constant:?gain=2&cdgain=3", "constant:?cdgain=3", "constant:?cdgain=3&nosubpix=false"},
        {"constant:?cdgain=3&gain=2", "constant:?cdgain=3", "constant:?cdgain=3&nosubpix=false"},
        {"constant:?gain=2", "constant:?cdgain=2", "constant:?cdgain=2&nosubpix=false"},
        {"constant:?cdgain=4&nosubpix=true", "constant:?nosubpix=true",
         "constant:?cdgain=4&nosubpix=true"},
        {"constant:?cdgain=0.96&nosubpix", "constant:?cdgain=0.96&nosubpix=true",
         "constant:?cdgain=0.96&nosubpix=true"},
        {"constant:?nosubpix=0", "constant:", "constant:?cdgain=4&nosubpix=false"},
        {"constant:?gain=abc", "constant:?cdgain=0", "constant:?cdgain=0&nosubpix=false"},
        {"constant:?cdgain=-2.5", "constant:?cdgain=-2.5", "constant:?cdgain=-2.5&nosubpix=false"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TransferFunction> f = make(c.uri);
        EXPECT_EQ(f->getURI(false).asString(), c.compact) << c.uri;
        EXPECT_EQ(f->getURI(true).asString(), c.expanded) << c.uri;
    }
}
