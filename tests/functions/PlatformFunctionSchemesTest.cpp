#include "travik/functions/PlatformFunctionSchemes.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "travik/foundation/FileUtils.h"
#include "travik/foundation/URI.h"
#include "travik/functions/Interpolation.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

namespace travik {
namespace {

TEST(PlatformFunctionSchemesTest, RewritesOsxAndWindowsUris) {
    struct Case {
        const char* base;
        const char* uri;
        const char* resolved;
    };
    const Case cases[] = {
        {"", "osx:", "interp:/travik-zembra/darwin-15?f=0.6875"},
        {"", "osx:?setting=1", "interp:/travik-zembra/darwin-15?setting=1&f=1"},
        {"", "osx:?setting=0.3125", "interp:/travik-zembra/darwin-15?setting=0.3125&f=0.3125"},
        // An "f" already there stays first, so the interpolation reads it.
        {"", "osx:?f=2", "interp:/travik-zembra/darwin-15?f=2&f=0.6875"},
        {"", "windows:", "interp:/travik-zembra/windows/epp?f=0"},
        {"", "windows:?slider=2&epp=0",
         "interp:/travik-zembra/windows/no-epp?slider=2&epp=0&f=2"},
        {"", "windows:?slider=-5", "interp:/travik-zembra/windows/epp?slider=-5&f=-5"},
        // "true" is no integer: it reads as 0.
        {"", "windows:?epp=true", "interp:/travik-zembra/windows/no-epp?epp=true&f=0"},
        {"", "windows:?epp=2&debugLevel=1",
         "interp:/travik-zembra/windows/epp?epp=2&debugLevel=1&f=0"},
        // The base is put in front; an opaque part is dropped.
        {"/opt/x/include", "osx:whatever?setting=2",
         "interp:/opt/x/include/travik-zembra/darwin-15?setting=2&f=2"},
        {"/opt/x/include", "windows:", "interp:/opt/x/include/travik-zembra/windows/epp?f=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        URI uri(c.uri);
        const std::string scheme = uri.scheme;
        if (scheme == "osx")
            resolveOsxScheme(uri, c.base);
        else
            resolveWindowsScheme(uri, c.base);
        EXPECT_EQ(uri.asString(), c.resolved);
        EXPECT_EQ(uri.opaque, "");
    }
}

TEST(PlatformFunctionSchemesTest, ResolvesOnlyRegisteredSchemes) {
    URI osx("osx:?setting=1");
    EXPECT_TRUE(resolvePlatformFunctionScheme(osx, nullptr, nullptr));
    EXPECT_EQ(osx.scheme, "interp");
    EXPECT_EQ(osx.path, moduleHeadersPath() + "/travik-zembra/darwin-15");

    for (const char* text : {"interp:/d?f=1", "constant:", "OSX:", "Windows:", "interpolation:"}) {
        SCOPED_TRACE(text);
        URI uri(text);
        const URI before = uri;
        EXPECT_FALSE(resolvePlatformFunctionScheme(uri, nullptr, nullptr));
        EXPECT_EQ(uri, before);
    }
}

// A platform part plugs a scheme in from its own file; here a test scheme
// that stands for a constant gain.
void resolveTestScheme(URI& uri, ZevozozuDevice*, DisplayDevice*) {
    uri.scheme = "constant";
    uri.query = "cdgain=1";
}

TEST(PlatformFunctionSchemesTest, RegisteredSchemesReachTheFactory) {
    DummyZevozozuDevice mouse(URI("dummy:"));
    DummyDisplayDevice display(URI("dummy:?ppi=96"));
    EXPECT_TRUE(registerPlatformFunctionScheme("test-platform", &resolveTestScheme));
    URI uri("test-platform:?x=1");
    std::unique_ptr<TransferFunction> f(TransferFunction::create(uri, &mouse, &display));
    EXPECT_EQ(uri.asString(), "constant:?cdgain=1");
    ASSERT_NE(f, nullptr);

    registerPlatformFunctionScheme("test-platform", nullptr);
    try {
        TransferFunction::create("test-platform:", &mouse, &display);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unsupported function: test-platform:");
    }
}

// The shipped curves, created through the factory from the build tree.
class ShippedCurvesTest : public ::testing::Test {
protected:
    ShippedCurvesTest() : mouse(URI("dummy:?cpi=400&hz=125")), display(URI("dummy:?ppi=96")) {}

    // Creates text through the factory; fails the test if anything was
    // reported (a missing directory or table).
    std::unique_ptr<TransferFunction> create(URI& uri) {
        testing::internal::CaptureStderr();
        std::unique_ptr<TransferFunction> f(TransferFunction::create(uri, &mouse, &display));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, "") << uri.asString();
        return f;
    }

    // Pixels for one report of n counts along x.
    static double pixels(TransferFunction& f, int n) {
        double x = 0, y = 0;
        f.applyd(n, 0, &x, &y);
        return x;
    }

    DummyZevozozuDevice mouse;
    DummyDisplayDevice display;
};

TEST_F(ShippedCurvesTest, FoundFromTheBuildTree) {
    EXPECT_EQ(moduleHeadersPath(), std::string(TRAVIK_TEST_BUILD_DIR) + "/include");
}

TEST_F(ShippedCurvesTest, MotionComesOutAndGrowsWithSpeed) {
    struct Case {
        const char* uri;
        const char* path;  // after moduleHeadersPath()
        const char* query;
        bool accelerates;  // the gain grows with speed too
    };
    const Case cases[] = {
        {"windows:", "/travik-zembra/windows/epp", "f=0", true},
        {"windows:?slider=2", "/travik-zembra/windows/epp", "slider=2&f=2", true},
        {"windows:?slider=-5", "/travik-zembra/windows/epp", "slider=-5&f=-5", true},
        {"windows:?epp=0", "/travik-zembra/windows/no-epp", "epp=0&f=0", false},
        {"windows:?epp=0&slider=5", "/travik-zembra/windows/no-epp", "epp=0&slider=5&f=5", false},
        {"osx:", "/travik-zembra/darwin-15", "f=0.6875", true},
        {"osx:?setting=1", "/travik-zembra/darwin-15", "setting=1&f=1", true},
        {"osx:?setting=3", "/travik-zembra/darwin-15", "setting=3&f=3", true},
        {"osx:?setting=0", "/travik-zembra/darwin-15", "setting=0&f=0", false},
    };
    const std::string base = moduleHeadersPath();
    ASSERT_NE(base, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        URI uri(c.uri);
        auto f = create(uri);
        ASSERT_NE(f, nullptr);
        // The caller's URI holds the resolved form.
        EXPECT_EQ(uri.scheme, "interp");
        EXPECT_EQ(uri.path, base + c.path);
        EXPECT_EQ(uri.query, c.query);

        // The gain grows up to ordinary speeds; OS X's square-root branch
        // lets it fall again beyond about 100 counts, so only the motion is
        // checked there.
        double previousPixels = 0, previousGain = 0;
        for (int n : {1, 3, 8, 20, 60, 150, 400}) {
            SCOPED_TRACE(n);
            const double p = pixels(*f, n);
            EXPECT_GT(p, previousPixels);
            if (!c.accelerates) {
                EXPECT_NEAR(p / n, pixels(*f, 1), 1e-6);
            } else if (n <= 60) {
                EXPECT_GT(p / n, previousGain);
            }
            previousPixels = p;
            previousGain = p / n;
        }
        // Whole pixels come out of applyi as well.
        int x = 0, y = 0;
        f->applyi(40, -30, &x, &y);
        EXPECT_GT(x, 0);
        EXPECT_LT(y, 0);
    }
}

// Pixels for one report, as the models' published check values give them
// (Windows 8-11 at 96 DPI, OS X 10.11 in the driver's 16.16 arithmetic).
TEST_F(ShippedCurvesTest, TablesMatchTheModelsCheckValues) {
    struct Case {
        const char* uri;
        int counts;
        double pixels;
        double tolerance;  // the precision the value was published with
    };
    const Case cases[] = {
        {"windows:?slider=-5", 1, 0.057, 5e-4},
        {"windows:?slider=-5", 300, 78.484, 5e-4},
        {"windows:", 1, 0.569, 5e-4},
        {"windows:", 10, 10.6247, 5e-5},
        {"windows:", 127, 320.076, 5e-4},
        {"windows:", 200, 516.19, 5e-3},
        {"windows:?slider=1", 50, 135.860, 5e-4},
        {"windows:?slider=5", 2, 2.560, 5e-4},
        {"windows:?slider=5", 300, 1569.673, 5e-4},
        {"windows:?epp=0", 10, 10.0, 1e-6},
        {"windows:?epp=0&slider=5", 10, 35.0, 1e-6},
        {"windows:?epp=0&slider=-5", 10, 0.3125, 1e-6},
        {"windows:?epp=0&slider=-3", 7, 1.75, 1e-6},
        {"osx:", 1, 0.246, 5e-4},
        {"osx:", 10, 4.29398, 5e-5},
        {"osx:", 80, 133.76831, 5e-5},
        {"osx:", 120, 222.08862, 5e-5},
        {"osx:", 300, 452.774, 5e-4},
        {"osx:?setting=0.3125", 10, 3.13171, 5e-5},
        {"osx:?setting=0", 10, 2.39990, 5e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.uri << " n=" << c.counts);
        URI uri(c.uri);
        auto f = create(uri);
        // The tables are read in single precision.
        EXPECT_NEAR(pixels(*f, c.counts), c.pixels, c.tolerance + c.pixels * 1e-6);
    }
}

TEST_F(ShippedCurvesTest, SettingsWithoutATableFallBackToTheDefault) {
    URI uri("windows:?slider=9");
    testing::internal::CaptureStderr();
    std::unique_ptr<TransferFunction> f(TransferFunction::create(uri, &mouse, &display));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Unable to open the interpolation data from " + uri.path + "/9.dat"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Loaded the default function from" + uri.path + "/notch6.dat"),
              std::string::npos)
        << errors;

    URI middle("windows:");
    auto g = create(middle);
    EXPECT_DOUBLE_EQ(pixels(*f, 25), pixels(*g, 25));
    EXPECT_EQ(f->getURI(false).query, "f=9");
}

TEST_F(ShippedCurvesTest, NormalisesToTheRecordingDevices) {
    // The tables were recorded with a 400 cpi mouse on a 96 ppi display: an
    // 800 cpi mouse reaches the same table speed with twice the counts.
    DummyZevozozuDevice fine(URI("dummy:?cpi=800"));
    URI plain("windows:");
    auto reference = create(plain);
    URI uri("windows:?normalize=1");
    testing::internal::CaptureStderr();
    std::unique_ptr<TransferFunction> f(TransferFunction::create(uri, &fine, &display));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(f->getURI(false).query, "f=0&normalize=1");
    for (int n : {2, 10, 40, 200}) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(pixels(*f, 2 * n), 2 * pixels(*reference, n), 1e-4 * n);
    }
}

}  // namespace
}  // namespace travik
