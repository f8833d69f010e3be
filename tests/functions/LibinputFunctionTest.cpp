// LibinputFunction's promises besides the filter's arithmetic (LibinputVectorsTest): the URI
// round trip and the defaults, the speed's checks in strict and lenient mode, the custom
// curve's rules and identity fallback, empty reports, applyi's running sum, clearState and the
// report's time.

#include "travik/functions/LibinputFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/functions/FunctionTestFixture.h"
#include "travik/foundation/URICheck.h"

using travik::LibinputFunction;
using travik::TimeStamp;
using travik::TransferFunction;
using travik::URI;
using travik::URICheck;

namespace {

const TimeStamp::nanotime kUs = TimeStamp::one_microsecond;

struct Report {
    int dx, dy;
    TimeStamp::nanotime time;
};

// Motion that speeds up, turns, pauses past the 1 s timeout and repeats a time stamp.
std::vector<Report> stroke() {
    std::vector<Report> reports;
    TimeStamp::nanotime t = 50000000 * kUs;
    const int counts[][2] = {{1, 0},  {2, 1}, {5, 2},  {9, 3},   {14, -2}, {3, -7}, {-4, -9},
                             {-1, 0}, {0, 1}, {25, 0}, {40, 10}, {7, 7},   {-3, 1}, {1, 1}};
    int i = 0;
    for (const auto& c : counts) {
        reports.push_back({c[0], c[1], t});
        t += (i == 7 ? 1500000 : i == 10 ? 0 : 7919) * kUs;
        ++i;
    }
    return reports;
}

std::vector<double> applyd(TransferFunction& f, const std::vector<Report>& reports) {
    std::vector<double> out;
    for (const Report& r : reports) {
        double x = 0, y = 0;
        f.applyd(r.dx, r.dy, &x, &y, r.time);
        out.push_back(x);
        out.push_back(y);
    }
    return out;
}

std::string refusal(const std::function<void()>& made) {
    try {
        made();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "";
}

class LibinputFunctionTest : public travik::test::FunctionTestFixture<LibinputFunction> {
protected:
    // Made leniently; what it wrote on stderr goes to *warned.
    std::unique_ptr<TransferFunction> lenient(const std::string& uri, std::string* warned) {
        testing::internal::CaptureStderr();
        std::unique_ptr<TransferFunction> made = make(uri);
        *warned = testing::internal::GetCapturedStderr();
        return made;
    }
    std::string strictRefusal(const std::string& uri) {
        return refusal(
            [&] { delete TransferFunction::create(uri, &mouse, &display, URICheck::strict); });
    }
};

TEST_F(LibinputFunctionTest, DefaultsAndRoundTrips) {
    EXPECT_EQ(make("libinput:")->getURI(false).asString(), "libinput:");
    EXPECT_EQ(make("libinput:")->getURI(true).asString(),
              "libinput:?profile=adaptive&speed=0&dpi=1000&trackers=2&points=0,1&step=1"
              "&device=mouse&multiplier=1");
    const struct {
        const char* given;
        const char* written;  // getURI(false)
    } cases[] = {
        // The X server's float32 0.3, widened: 17 digits load back to the same double.
        {"libinput:?speed=0.30000001192092896", "libinput:?speed=0.30000001192092896"},
        {"libinput:?speed=0.3", "libinput:?speed=0.29999999999999999"},
        {"libinput:?speed=-1e-300", "libinput:?speed=-1e-300"},
        {"libinput:?speed=-0.7", "libinput:?speed=-0.69999999999999996"},
        // 0 or less is libinput's 1000 dpi; the defaults are left out.
        {"libinput:?dpi=0", "libinput:"},
        {"libinput:?dpi=-400&trackers=2&profile=adaptive&device=mouse", "libinput:"},
        {"libinput:?dpi=400&trackers=16", "libinput:?dpi=400&trackers=16"},
        {"libinput:?profile=custom&points=0,0.5,3.25&step=0.1",
         "libinput:?profile=custom&points=0,0.5,3.25&step=0.10000000000000001"},
        // No "+" in an exponent: a query reads it as a space.
        {"libinput:?device=pointingstick&multiplier=1e26",
         "libinput:?device=pointingstick&multiplier=1e26"},
        {"libinput:?profile=flat&speed=1", "libinput:?profile=flat&speed=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(make(c.given)->getURI(false).asString(), c.written) << c.given;
        for (bool expanded : {false, true}) {
            std::unique_ptr<TransferFunction> f = make(c.given);
            std::unique_ptr<TransferFunction> copy = make(f->getURI(expanded).asString());
            EXPECT_EQ(copy->getURI(true), f->getURI(true)) << c.given;
            EXPECT_EQ(applyd(*copy, stroke()), applyd(*f, stroke())) << c.given;
        }
    }
    double speed = 0;
    URI::getQueryArg(make("libinput:?speed=0.30000001192092896")->getURI(false).query, "speed",
                     &speed);
    EXPECT_EQ(speed, static_cast<double>(0.3f));
}

// Strict refuses a speed outside -1 ... 1 or NaN, and the other values libinput would not
// take; lenient writes one line naming the value and goes on with the repaired one.
TEST_F(LibinputFunctionTest, StrictRefusesLenientRepairsWithOneWarning) {
    const struct {
        std::string uri;
        std::string strict;   // the message
        std::string warning;  // lenient's whole stderr, after "LibinputFunction warning: "
        std::string sameAs;   // the function lenient makes
    } cases[] = {
        {"libinput:?speed=2", "libinput: key 'speed' = '2' is outside -1 ... 1",
         "speed 2 is outside -1 ... 1, clamped to 1", "libinput:?speed=1"},
        {"libinput:?speed=-1.5&profile=flat", "libinput: key 'speed' = '-1.5' is outside -1 ... 1",
         "speed -1.5 is outside -1 ... 1, clamped to -1", "libinput:?speed=-1&profile=flat"},
        {"libinput:?speed=1.0000000000000002",
         "libinput: key 'speed' = '1.0000000000000002' is outside -1 ... 1",
         "speed 1.0000000000000002 is outside -1 ... 1, clamped to 1", "libinput:?speed=1"},
        {"libinput:?speed=nan", "libinput: key 'speed' = 'nan' is not a finite double",
         "speed NaN is not a number in -1 ... 1, 0 is used", "libinput:"},
        {"libinput:?speed=fast", "libinput: key 'speed' = 'fast' is not a double",
         "speed 'fast' is not a number, the default is used", "libinput:"},
        {"libinput:?trackers=40", "libinput: key 'trackers' = '40' is outside 2 ... 16",
         "trackers '40' is outside 2 ... 16, clamped to 16", "libinput:?trackers=16"},
        {"libinput:?trackers=1", "libinput: key 'trackers' = '1' is outside 2 ... 16",
         "trackers '1' is outside 2 ... 16, clamped to 2", "libinput:"},
        {"libinput:?profile=touchpad",
         "libinput: key 'profile' = 'touchpad' is not one of adaptive, flat, custom",
         "profile 'touchpad' is not adaptive, flat or custom; adaptive is used", "libinput:"},
        {"libinput:?device=touchpad",
         "libinput: key 'device' = 'touchpad' is not one of mouse, pointingstick",
         "device 'touchpad' is not mouse or pointingstick; mouse is used", "libinput:"},
        {"libinput:?device=pointingstick&multiplier=0",
         "libinput: multiplier 0 is not finite and above 0; 1 is used",
         "multiplier 0 is not finite and above 0; 1 is used", "libinput:?device=pointingstick"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strictRefusal(c.uri), c.strict) << c.uri;
        std::string warned;
        std::unique_ptr<TransferFunction> f = lenient(c.uri, &warned);
        EXPECT_EQ(warned, "LibinputFunction warning: " + c.warning + "\n") << c.uri;
        EXPECT_EQ(f->getURI(true), make(c.sameAs)->getURI(true)) << c.uri;
    }
    EXPECT_EQ(strictRefusal("libinput:?speed=-1&speed=7"), "");  // the first one is read
    EXPECT_EQ(strictRefusal("libinput:?speed=1&dpi=-3&trackers=16"), "");
}

// libinput refuses a curve outside its rules and keeps its fallback, the identity: the counts
// come out unchanged at every speed.
TEST_F(LibinputFunctionTest, FlatPointingStickScalesTheCountsByItsSpeedCurveAndMultiplier) {
    // out = g(s) * m * counts, g the pointing stick's speed curve, whatever the motion's speed.
    const auto g = [](double s) {
        return 435837.2 + (0.04762636 - 435837.2) / (1 + std::pow((s + 1) / 240.4549, 2.377168));
    };
    struct Case {
        double speed, multiplier;
    } cases[] = {{0.0, 1.0}, {-1.0, 1.0}, {1.0, 0.5}, {0.3, 2.25}};
    for (const Case& c : cases) {
        std::unique_ptr<TransferFunction> f =
            make("libinput:?profile=flat&device=pointingstick&speed=" + std::to_string(c.speed) +
                 "&multiplier=" + std::to_string(c.multiplier));
        const std::vector<double> out = applyd(*f, stroke());
        const std::vector<Report> in = stroke();
        for (std::size_t i = 0; i < in.size(); ++i) {
            EXPECT_NEAR(out[2 * i], g(c.speed) * c.multiplier * in[i].dx, 1e-9)
                << "speed " << c.speed << ", report " << i;
            EXPECT_NEAR(out[2 * i + 1], g(c.speed) * c.multiplier * in[i].dy, 1e-9)
                << "speed " << c.speed << ", report " << i;
        }
    }
}

TEST_F(LibinputFunctionTest, CustomCurveRulesAndIdentityFallback) {
    std::string many;
    for (int i = 0; i < 65; ++i) many += (i ? "," : "") + std::to_string(i);
    const struct {
        std::string query;
        std::string problem;  // after "curve points '<points>' step <step>: " or as a whole
    } refused[] = {
        {"points=5", "curve points '5' step 1: 1 points, not 2 ... 64"},
        {"points=" + many, "curve points '" + many + "' step 1: 65 points, not 2 ... 64"},
        {"points=0,10001", "curve points '0,10001' step 1: point 1 = 10001 is outside 0 ... 10000"},
        {"points=-1,2", "curve points '-1,2' step 1: point 0 = -1 is outside 0 ... 10000"},
        {"points=0,1&step=0", "curve points '0,1' step 0: step 0 is not above 0 and at most 10000"},
        {"points=0,1&step=10000.5",
         "curve points '0,1' step 10000.5: step 10000.5 is not above 0 and at most 10000"},
        {"points=0,,2", "points '0,,2': '' is not a number; the identity curve is used"},
        {"points=0,fast", "points '0,fast': 'fast' is not a number; the identity curve is used"},
    };
    const std::vector<Report> reports = stroke();
    std::vector<double> counts;
    for (const Report& r : reports) {
        counts.push_back(r.dx);
        counts.push_back(r.dy);
    }
    EXPECT_EQ(applyd(*make("libinput:?profile=custom"), reports), counts);
    for (const auto& c : refused) {
        const std::string uri = "libinput:?profile=custom&" + c.query;
        const std::string problem = c.problem.find("identity") == std::string::npos
                                        ? c.problem + "; the identity curve is used"
                                        : c.problem;
        EXPECT_EQ(strictRefusal(uri), "libinput: " + problem) << uri;
        std::string warned;
        std::unique_ptr<TransferFunction> f = lenient(uri, &warned);
        EXPECT_EQ(warned, "LibinputFunction warning: " + problem + "\n") << uri;
        EXPECT_EQ(applyd(*f, reports), counts) << uri;
        EXPECT_EQ(f->getURI(false).asString(), "libinput:?profile=custom") << uri;
    }
    // The limits themselves are accepted.
    std::string sixtyFour;
    for (int i = 0; i < 64; ++i) sixtyFour += (i ? "," : "") + std::to_string(i * 100);
    for (const std::string& query :
         {std::string("points=0,10000&step=10000"), "points=" + sixtyFour + "&step=1e-3",
          std::string("points=7,7")}) {
        EXPECT_EQ(strictRefusal("libinput:?profile=custom&" + query), "") << query;
        EXPECT_NE(applyd(*make("libinput:?profile=custom&" + query), reports), counts) << query;
    }
}

// A report without motion gives (0, 0) and leaves everything as it was: the history, the
// previous velocity, the custom curve's time and applyi's remainders.
TEST_F(LibinputFunctionTest, EmptyReportsLeaveTheState) {
    for (const char* uri :
         {"libinput:", "libinput:?trackers=16&dpi=800",
          "libinput:?profile=custom&points=0,1,4&step=0.5", "libinput:?device=pointingstick"}) {
        std::unique_ptr<TransferFunction> plain = make(uri), interrupted = make(uri);
        for (const Report& r : stroke()) {
            int ix = 0, iy = 0, jx = 0, jy = 0;
            // Empty reports before, at and long after the report's time.
            for (TimeStamp::nanotime t : {r.time - 3000 * kUs, r.time, r.time + 2000000 * kUs}) {
                double x = 1, y = 1;
                interrupted->applyd(0, 0, &x, &y, t);
                EXPECT_EQ(x, 0.0);
                EXPECT_EQ(y, 0.0);
                int px = 1, py = 1;
                interrupted->applyi(0, 0, &px, &py, t);
                EXPECT_EQ(px, 0);
                EXPECT_EQ(py, 0);
            }
            plain->applyi(r.dx, r.dy, &ix, &iy, r.time);
            interrupted->applyi(r.dx, r.dy, &jx, &jy, r.time);
            EXPECT_EQ(jx, ix) << uri;
            EXPECT_EQ(jy, iy) << uri;
        }
    }
}

// applyi gives the whole pixels of the running sum of applyd's deltas on each axis, negative
// sums included, and clearState starts a fresh filter with no remainders.
TEST_F(LibinputFunctionTest, ApplyiFollowsTheRunningSum) {
    for (const char* uri :
         {"libinput:", "libinput:?profile=flat&speed=-0.63", "libinput:?dpi=400&speed=0.4"}) {
        std::unique_ptr<TransferFunction> whole = make(uri), exact = make(uri);
        double sumX = 0, sumY = 0;
        long pixelsX = 0, pixelsY = 0;
        for (int round = 0; round < 3; ++round) {
            for (const Report& r : stroke()) {
                int px = 0, py = 0;
                double x = 0, y = 0;
                whole->applyi(r.dx, r.dy, &px, &py, r.time);
                exact->applyd(r.dx, r.dy, &x, &y, r.time);
                sumX += x;
                sumY += y;
                pixelsX += px;
                pixelsY += py;
                EXPECT_EQ(pixelsX, static_cast<long>(std::floor(sumX))) << uri;
                EXPECT_EQ(pixelsY, static_cast<long>(std::floor(sumY))) << uri;
            }
        }
        whole->clearState();
        std::unique_ptr<TransferFunction> fresh = make(uri);
        for (const Report& r : stroke()) {
            int px = 0, py = 0, fx = 0, fy = 0;
            whole->applyi(r.dx, r.dy, &px, &py, r.time);
            fresh->applyi(r.dx, r.dy, &fx, &fy, r.time);
            EXPECT_EQ(px, fx) << uri;
            EXPECT_EQ(py, fy) << uri;
        }
    }
}

// The filter sees whole microseconds (floored); TimeStamp::undef is the clock's time now,
// which is more than a second after the filter's start at 0.
TEST_F(LibinputFunctionTest, TimesInWholeMicroseconds) {
    std::unique_ptr<TransferFunction> f = make("libinput:"), g = make("libinput:");
    double x = 0, y = 0, gx = 0, gy = 0;
    const TimeStamp::nanotime reports[] = {4000000 * kUs, 4008000 * kUs, 4016000 * kUs};
    for (TimeStamp::nanotime t : reports) {
        f->applyd(20, 0, &x, &y, t);
        g->applyd(20, 0, &gx, &gy, t + 999);
        EXPECT_EQ(gx, x);
    }
    EXPECT_EQ(x, 40.0);
    std::unique_ptr<TransferFunction> now = make("libinput:");
    now->applyd(20, 0, &x, &y);
    EXPECT_EQ(x, 7.9999980000019999);
}

}  // namespace
