/*
 * Checks the resolution that the display base class computes from bounds and size, and how its
 * factory turns a text into a device. The resolution tests use a stub with fixed bounds and size,
 * so the expected numbers can be worked out by hand. The factory tests set DISPLAY_DEVICE before
 * creating anything, because it decides what an empty or default text becomes.
 */
#include "travik/output/DisplayDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "travik/output/DummyDisplayDevice.h"

using travik::DisplayDevice;
using travik::DummyDisplayDevice;
using travik::URI;
using travik::test::ScopedEnvironment;

namespace {

// A display that only reports bounds and size, so that getResolution is the
// base computation.
class FixedDisplay : public DisplayDevice {
public:
    FixedDisplay(float widthPixels, float heightPixels, float widthMm, float heightMm)
        : bounds_{0, 0, widthPixels, heightPixels}, size_{widthMm, heightMm} {}
    Bounds getBounds(Bounds*) override { return bounds_; }
    Size getSize(Size*) override { return size_; }
    double getRefreshRate(double*) override { return 60; }
    URI getURI(bool) const override { return URI("fixed:"); }

private:
    Bounds bounds_;
    Size size_;
};

// Only std::runtime_error is turned into text; another exception type escapes and fails the
// calling test. A display that does get made is freed on leaving the try block.
std::string errorOf(const char* uri) {
    try {
        std::unique_ptr<DisplayDevice> display(DisplayDevice::create(uri));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(DisplayDeviceTest, ResolutionFromBoundsAndSize) {
    struct Case {
        float bw, bh, w, h;  // pixels, millimetres
        double diagonal, horizontal, vertical;
    };
    // First row: 508 mm is 20 in and 285.75 mm is 11.25 in, so 1920 / 20 and 1080 / 11.25 both
    // give 96.
    const Case cases[] = {
        {1920, 1080, 508, 285.75, 96.0, 96.0, 96.0},
        // 100 ppi across, 200 ppi down: diagonal sqrt(2e6) px over sqrt(125) in.
        {1000, 1000, 254, 127, std::sqrt(16000.0), 100.0, 200.0},
        {2560, 1440, 254, 254, std::sqrt(2560.0 * 2560 + 1440.0 * 1440) / std::sqrt(200.0),
         256.0, 144.0},
    };
    for (const Case& c : cases) {
        FixedDisplay display(c.bw, c.bh, c.w, c.h);
        double h = -1, v = -1;
        EXPECT_NEAR(display.getResolution(&h, &v), c.diagonal, 1e-9) << c.bw << "x" << c.bh;
        EXPECT_NEAR(h, c.horizontal, 1e-9);
        EXPECT_NEAR(v, c.vertical, 1e-9);
        // The outputs are optional.
        EXPECT_EQ(display.getResolution(nullptr, nullptr), display.getResolution(&h, &v));
    }
}

TEST(DisplayDeviceTest, PixelDiagonalIsSummedInSinglePrecision) {
    // 4097^2 + 1 = 16785410 lies above 2^24: in float the sum rounds to
    // 16785408, which the resolution shows.
    FixedDisplay display(4097, 1, 254, 254);
    // 254 mm is 10 in on each side, hence sqrt(10^2 + 10^2).
    const double inches = std::sqrt(200.0);
    EXPECT_DOUBLE_EQ(display.getResolution(), std::sqrt(16785408.0) / inches);
    // Floats step by 2 in this range: 4097^2 = 16785409 already rounds to 16785408, and adding 1
    // rounds back to it. A sum in double would give this other value.
    EXPECT_NE(display.getResolution(), std::sqrt(16785410.0) / inches);
}

TEST(DisplayDeviceTest, ZeroSizeGivesNonFiniteResolution) {
    // 0 / 0 gives NaN, while non-zero pixels over a zero size give infinity.
    FixedDisplay empty(0, 0, 0, 0);
    EXPECT_TRUE(std::isnan(empty.getResolution()));
    FixedDisplay noSize(1920, 1080, 0, 0);
    double h = 0, v = 0;
    EXPECT_TRUE(std::isinf(noSize.getResolution(&h, &v)));
    EXPECT_TRUE(std::isinf(h));
    EXPECT_TRUE(std::isinf(v));
}

TEST(DisplayDeviceTest, CreateMakesDummyFromItsUri) {
    // With 120 here and 110 in the text, the result shows that an explicit dummy text wins over
    // the variable.
    ScopedEnvironment env("DISPLAY_DEVICE", "dummy:?ppi=120");
    std::unique_ptr<DisplayDevice> display(DisplayDevice::create("dummy:?ppi=110&hz=60"));
    ASSERT_NE(dynamic_cast<DummyDisplayDevice*>(display.get()), nullptr);
    EXPECT_EQ(display->getResolution(), 110.0);
    EXPECT_EQ(display->getRefreshRate(), 60.0);
}

TEST(DisplayDeviceTest, EnvironmentReplacesEmptyAndDefaultTexts) {
    ScopedEnvironment env("DISPLAY_DEVICE", "dummy:?ppi=120");
    // The last text is replaced whole although "default:" is not at its start: its ppi=5 has no
    // effect.
    for (const char* text : {"", "default:", "my-default:?ppi=5"}) {
        std::unique_ptr<DisplayDevice> display(DisplayDevice::create(text));
        EXPECT_EQ(display->getResolution(), 120.0) << "text '" << text << "'";
    }
    std::unique_ptr<DisplayDevice> fromNull(DisplayDevice::create(static_cast<const char*>(nullptr)));
    EXPECT_EQ(fromNull->getResolution(), 120.0);
    std::unique_ptr<DisplayDevice> fromString(DisplayDevice::create(std::string()));
    EXPECT_EQ(fromString->getResolution(), 120.0);
    // The error names the text after the replacement.
    ScopedEnvironment bogus("DISPLAY_DEVICE", "bogus:?ppi=1");
    EXPECT_EQ(errorOf(""), "Unsupported display device: \"bogus:?ppi=1\"");
}

TEST(DisplayDeviceTest, UnsupportedSchemesThrowWithTheText) {
    ScopedEnvironment env("DISPLAY_DEVICE", nullptr);
    // The scheme match is case-sensitive, and a known name without its colon is refused too.
    for (const char* text : {"screen:", "Dummy:?ppi=96", "dummy", "Any:", "XorgDisplay::0"}) {
        EXPECT_EQ(errorOf(text), std::string("Unsupported display device: \"") + text + "\"");
    }
}
