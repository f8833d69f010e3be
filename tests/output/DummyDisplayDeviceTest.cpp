/*
 * Checks how the dummy display reads its settings from a URI, answers queries from them and writes
 * them back as text. One table of URIs with their compact and expanded descriptions serves two
 * tests: the first compares the texts, the second feeds each text to the factory and compares the
 * resulting display with the original. The remaining tests cover single keys, the default
 * constructor and the fixed resolution.
 */
#include "travik/output/DummyDisplayDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using travik::DisplayDevice;
using travik::DummyDisplayDevice;
using travik::URI;

namespace {

struct Case {
    const char* uri;
    const char* compact;   // getURI(false)
    const char* expanded;  // getURI(true)
};

// The compact form drops a pair (bx/by, bw/bh, w/h) only when both values are zero: by=-1080 alone
// still brings bx=0 along. hz is written even at 0, and dpi comes back as ppi.
const Case cases[] = {
    {"dummy:", "dummy:?hz=0", "dummy:?hz=0&bx=0&by=0&bw=0&bh=0&w=0&h=0"},
    {"dummy:?bw=1920&bh=1080&w=508&h=285.75", "dummy:?hz=0&bw=1920&bh=1080&w=508&h=285.75",
     "dummy:?hz=0&bx=0&by=0&bw=1920&bh=1080&w=508&h=285.75"},
    {"dummy:?ppi=110&bw=1920&bh=1080&hz=60", "dummy:?hz=60&ppi=110&bw=1920&bh=1080",
     "dummy:?hz=60&ppi=110&bx=0&by=0&bw=1920&bh=1080&w=0&h=0"},
    {"dummy:?dpi=72", "dummy:?hz=0&ppi=72", "dummy:?hz=0&ppi=72&bx=0&by=0&bw=0&bh=0&w=0&h=0"},
    {"dummy:?by=-1080", "dummy:?hz=0&bx=0&by=-1080",
     "dummy:?hz=0&bx=0&by=-1080&bw=0&bh=0&w=0&h=0"},
    {"dummy:?hz=59.94", "dummy:?hz=59", "dummy:?hz=59&bx=0&by=0&bw=0&bh=0&w=0&h=0"},
    // A resolution of 0 or less is not written: the display computes it.
    {"dummy:?ppi=-5&w=1", "dummy:?hz=0&w=1&h=0", "dummy:?hz=0&bx=0&by=0&bw=0&bh=0&w=1&h=0"},
    // NaN counts as non-zero and is written.
    {"dummy:?bh=nan", "dummy:?hz=0&bw=0&bh=nan", "dummy:?hz=0&bx=0&by=0&bw=0&bh=nan&w=0&h=0"},
    // Six significant digits.
    {"dummy:?bx=1920.123456&ppi=96.0000001", "dummy:?hz=0&ppi=96&bx=1920.12&by=0",
     "dummy:?hz=0&ppi=96&bx=1920.12&by=0&bw=0&bh=0&w=0&h=0"},
};

}  // namespace

TEST(DummyDisplayDeviceTest, DescribesItsSettings) {
    for (const Case& c : cases) {
        DummyDisplayDevice display{URI(c.uri)};
        EXPECT_EQ(display.getURI(false).asString(), c.compact) << c.uri;
        EXPECT_EQ(display.getURI(true).asString(), c.expanded) << c.uri;
    }
}

TEST(DummyDisplayDeviceTest, DescriptionLoadsBackIntoEquivalentDisplay) {
    for (const Case& c : cases) {
        DummyDisplayDevice original{URI(c.uri)};
        for (bool expanded : {false, true}) {
            const std::string text = original.getURI(expanded).asString();
            std::unique_ptr<DisplayDevice> copy(DisplayDevice::create(text));
            // Equivalent: the same description, and the same answers.
            EXPECT_EQ(copy->getURI(true), original.getURI(true)) << text;
            // Exact equality also holds for hz=59.94, whose text says 59, so the fraction must
            // already be gone from the original's own answer.
            EXPECT_EQ(copy->getRefreshRate(), original.getRefreshRate()) << text;
            const double a = copy->getResolution(), b = original.getResolution();
            // NaN equals nothing, itself included, so it needs its own check. Elsewhere the
            // tolerance is relative, since six digits turn 96.0000001 into 96.
            if (std::isnan(b)) EXPECT_TRUE(std::isnan(a)) << text;
            else EXPECT_NEAR(a, b, 1e-4 * std::fabs(b)) << text;
        }
    }
}

TEST(DummyDisplayDeviceTest, ReadsEveryKey) {
    DummyDisplayDevice display{URI("dummy:?hz=75&bx=-1&by=2.5&bw=800&bh=600&w=300&h=200")};
    const DisplayDevice::Bounds fallbackBounds{9, 9, 9, 9};
    DisplayDevice::Bounds b = fallbackBounds;
    // The fallback of nines must not show through: each value comes from the URI, negative and
    // fractional ones included.
    b = display.getBounds(&b);
    EXPECT_EQ(b.x, -1.0f);
    EXPECT_EQ(b.y, 2.5f);
    EXPECT_EQ(b.width, 800.0f);
    EXPECT_EQ(b.height, 600.0f);
    DisplayDevice::Size s = display.getSize();
    EXPECT_EQ(s.width, 300.0f);
    EXPECT_EQ(s.height, 200.0f);
    double fallback = 1;
    EXPECT_EQ(display.getRefreshRate(&fallback), 75.0);
}

TEST(DummyDisplayDeviceTest, DefaultConstructorIsAllZero) {
    DummyDisplayDevice display;
    EXPECT_EQ(display.getURI(true).asString(), "dummy:?hz=0&bx=0&by=0&bw=0&bh=0&w=0&h=0");
    EXPECT_TRUE(std::isnan(display.getResolution()));
}

TEST(DummyDisplayDeviceTest, FixedResolutionOverridesBoundsAndSize) {
    struct Case {
        const char* uri;
        double expected;
    };
    // ppi wins over dpi in either order. The computed rows give 96 because 508 mm is 20 in and
    // 1920 / 20 = 96.
    const Case cases[] = {
        {"dummy:?ppi=110&bw=1920&bh=1080&w=508&h=285.75", 110.0},
        {"dummy:?dpi=72", 72.0},
        {"dummy:?ppi=100&dpi=72", 100.0},
        {"dummy:?dpi=72&ppi=100", 100.0},
        // 0 or less: computed from bounds and size.
        {"dummy:?ppi=0&bw=1920&bh=1080&w=508&h=285.75", 96.0},
        {"dummy:?ppi=-110&bw=1920&bh=1080&w=508&h=285.75", 96.0},
    };
    for (const Case& c : cases) {
        DummyDisplayDevice display{URI(c.uri)};
        // The fallback of 5 must stay unused, even where ppi is 0 or negative and the resolution
        // is computed.
        double h = 0, v = 0, fallback = 5;
        EXPECT_NEAR(display.getResolution(&h, &v, &fallback), c.expected, 1e-9) << c.uri;
        EXPECT_NEAR(h, c.expected, 1e-9) << c.uri;
        EXPECT_NEAR(v, c.expected, 1e-9) << c.uri;
    }
}
