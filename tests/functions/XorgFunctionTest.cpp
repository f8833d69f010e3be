// XorgFunction ("xorg"): names, settings, the millisecond clock, the
// normalisation, the state and the URI, against emulated devices driven
// directly where the two must agree.

#include "travik/functions/XorgFunction.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "tests/functions/FunctionTestFixture.h"
#include "travik/functions/PredictableAcceleration.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

using namespace travik;

namespace {

const TimeStamp::nanotime kMs = TimeStamp::one_millisecond;

// Made through the factory, as applications make them.
class XorgFunctionTest : public test::FunctionTestFixture<XorgFunction> {};

struct Event {
    int dx, dy;
    TimeStamp::nanotime t;
};

std::vector<std::pair<int, int>> run(TransferFunction& function, const std::vector<Event>& events) {
    std::vector<std::pair<int, int>> out;
    for (const Event& e : events) {
        int x = 0, y = 0;
        function.applyi(e.dx, e.dy, &x, &y, e.t);
        out.emplace_back(x, y);
    }
    return out;
}

// A stroke that speeds up and slows down, 8 ms apart, in both axes.
std::vector<Event> stroke(TimeStamp::nanotime start) {
    const int counts[][2] = {{1, 0}, {2, 1}, {4, 1}, {7, 3}, {9, 4}, {12, 2}, {9, -1},
                             {6, -3}, {3, -3}, {1, -2}, {2, 0}, {5, 1}};
    std::vector<Event> events;
    for (int i = 0; i < 12; ++i) events.push_back({counts[i][0], counts[i][1], start + 8 * i * kMs});
    return events;
}

}  // namespace

TEST_F(XorgFunctionTest, PredictableStrokeAtMillisecondResolution) {
    // Times are whole milliseconds since the first event, truncated: 0.999999
    // ms late every time still counts 8 ms steps.
    const TimeStamp::nanotime origin = 1700000000 * TimeStamp::one_second + 123456;
    const int counts[] = {1, 1, 2, 4, 8, 8, 8};
    const int expected[] = {1, 1, 2, 4, 11, 15, 16};
    auto function = make("xorg:");
    for (int i = 0; i < 7; ++i) {
        const TimeStamp::nanotime t = origin + 8 * i * kMs + (i ? kMs - 1 : 0);
        int x = 0, y = 0;
        function->applyi(counts[i], 0, &x, &y, t);
        EXPECT_EQ(x, expected[i]) << i;
        EXPECT_EQ(y, 0);
    }
}

TEST_F(XorgFunctionTest, OpaqueNamesSelectSchemeAndProfile) {
    // Each name must behave as a device made with its scheme and profile.
    const struct {
        const char* uri;
        int scheme;
        int profile;
    } names[] = {
        {"xorg:noop", 0, 0},          {"xorg:lightweight", 2, 0}, {"xorg:none?ca=0.5", 1, -1},
        {"xorg:classic", 1, 0},       {"xorg:devicespecific", 1, 0},
        {"xorg:polynomial", 1, 2},    {"xorg:smoothlinear", 1, 3}, {"xorg:simple", 1, 4},
        {"xorg:power", 1, 5},         {"xorg:linear", 1, 6},      {"xorg:smoothlimited", 1, 7},
        {"xorg:", 1, 0},              {"xorg:Classic?thr=0", 1, 0}, {"xorg:unknown", 1, 0},
    };
    const std::vector<Event> events = stroke(0);
    for (const auto& name : names) {
        auto function = make(name.uri);
        URI uri(name.uri);
        float ca = 1;
        int thr = 4;
        URI::getQueryArg(uri.query, "ca", &ca);
        URI::getQueryArg(uri.query, "thr", &thr);
        _DeviceIntRec* device = createDevice(2, 1, thr, name.scheme, name.profile, 10, ca, 1);
        const auto outputs = run(*function, events);
        for (size_t i = 0; i < events.size(); ++i) {
            int values[2] = {events[i].dx, events[i].dy};
            if (device->acceleration->schemeRoutine)
                device->acceleration->schemeRoutine(device, 0, 2, values, 8 * i);
            EXPECT_EQ(outputs[i].first, values[0]) << name.uri << " #" << i;
            EXPECT_EQ(outputs[i].second, values[1]) << name.uri << " #" << i;
        }
        destroyDevice(device);
    }
    // The names differ in effect: the linear profile is not the classic one.
    EXPECT_NE(run(*make("xorg:linear"), events), run(*make("xorg:classic"), events));
}

TEST_F(XorgFunctionTest, NoopPassesCountsAndNormalises) {
    auto plain = make("xorg:noop");
    const std::vector<Event> events = {{3, -3, 0}, {0, 0, kMs}, {INT_MAX, INT_MIN, 2 * kMs},
                                       {-120, 45, 3 * kMs}};
    const auto out = run(*plain, events);
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(out[i], std::make_pair(events[i].dx, events[i].dy)) << i;

    // 800 cpi in: halved to 400 cpi counts; 192 ppi out: doubled.
    mouse.cpi = 800;
    display.ppi = 192;
    auto normalised = make("xorg:noop?normalize=1");
    const auto scaled = run(*normalised, {{3, -3, 0}, {-7, 5, kMs}});
    EXPECT_EQ(scaled[0], std::make_pair(2, -2));  // (1, -1) doubled
    EXPECT_EQ(scaled[1], std::make_pair(-6, 4));  // (-3, 2) doubled
    // A denser display is never scaled down; normalisation then acceleration.
    display.ppi = 72;
    auto lightweight = make("xorg:lightweight?normalize");
    EXPECT_EQ(run(*lightweight, {{8, 0, 0}})[0], std::make_pair(8, 0));
    EXPECT_EQ(run(*lightweight, {{6, 0, 0}})[0], std::make_pair(3, 0));
}

TEST_F(XorgFunctionTest, LightweightThroughTheFunction) {
    const struct {
        const char* uri;
        std::vector<std::pair<int, int>> in;
        std::vector<std::pair<int, int>> out;
    } cases[] = {
        {"xorg:lightweight", {{3, 0}, {4, 0}, {2, 2}, {-3, -1}}, {{3, 0}, {8, 0}, {4, 4}, {-6, -2}}},
        {"xorg:lightweight?num=3&den=2", {{5, 0}, {5, 0}, {0, -5}, {0, -5}},
         {{7, 0}, {8, 0}, {0, -7}, {0, -8}}},
        {"xorg:lightweight?thr=0", {{4, 0}, {9, 0}, {1, 0}}, {{8, 0}, {27, 0}, {1, 0}}},
        {"xorg:lightweight?thr=010", {{7, 0}, {8, 0}}, {{7, 0}, {16, 0}}},  // octal 8
        {"xorg:lightweight?den=0", {{4, 0}, {-9, 9}}, {{4, 0}, {-9, 9}}},
        {"xorg:lightweight?den=0&thr=0", {{4, 0}}, {{4, 0}}},
    };
    for (const auto& c : cases) {
        auto function = make(c.uri);
        for (size_t i = 0; i < c.in.size(); ++i) {
            int x = 0, y = 0;
            function->applyi(c.in[i].first, c.in[i].second, &x, &y, 0);
            EXPECT_EQ(std::make_pair(x, y), c.out[i]) << c.uri << " #" << i;
        }
    }
}

TEST_F(XorgFunctionTest, HostileSettingsGiveDefinedCounts) {
    // Every value of every key is safe; the documented results hold.
    const struct {
        const char* uri;
        int dx;
        int expected;  // output x of the second of two equal events 8 ms apart
    } cases[] = {
        {"xorg:?den=0", 9, 9},
        {"xorg:power?den=0", 9, 9},
        {"xorg:?num=0", 9, 9},
        {"xorg:?num=2147483647&thr=0", 9, INT_MAX},
        {"xorg:?num=2147483647&den=-1&ma=-inf", -9, INT_MAX},
        {"xorg:lightweight?num=2147483647", -9, INT_MIN},
        {"xorg:lightweight?num=-2147483648&den=-1", 9, INT_MAX},
        {"xorg:linear?ca=nan", 9, 0},
        {"xorg:?ca=inf", 9, INT_MAX},
        {"xorg:?ca=-inf", 9, INT_MIN},
        {"xorg:?cm=-inf", 9, 9},  // a negative velocity counts as none
        {"xorg:power?ma=-inf&thr=-2147483648", 9, INT_MIN},
    };
    for (const auto& c : cases) {
        auto function = make(c.uri);
        const auto out = run(*function, {{c.dx, 0, 0}, {c.dx, 0, 8 * kMs}});
        EXPECT_EQ(out[1].first, c.expected) << c.uri;
        EXPECT_EQ(out[1].second, 0) << c.uri;
    }
    // Values whose results are not worth writing down are as safe, and
    // applyd still agrees with applyi.
    for (const char* uri : {"xorg:?ma=nan", "xorg:?cm=1e39", "xorg:?cm=nan&ca=nan&ma=nan",
                            "xorg:smoothlinear?ma=inf&num=-3",
                            "xorg:simple?thr=-2147483648&num=2147483647&den=-2147483648",
                            "xorg:smoothlimited?thr=0x7fffffff&ma=-1e38&num=-1",
                            "xorg:lightweight?thr=-1&num=-2147483648&den=1"}) {
        auto integer = make(uri);
        auto real = make(uri);
        for (const Event& e : stroke(0)) {
            for (int sign : {1, -1}) {
                int xi = 0, yi = 0;
                double xd = 0, yd = 0;
                integer->applyi(sign * e.dx * 1000, e.dy, &xi, &yi, e.t);
                real->applyd(sign * e.dx * 1000, e.dy, &xd, &yd, e.t);
                EXPECT_EQ(xd, xi) << uri;
                EXPECT_EQ(yd, yi) << uri;
            }
        }
    }
}

TEST_F(XorgFunctionTest, ClockWrapsAndExtremeTimesAreSafe) {
    // A stroke that crosses 2^31 ms after the origin (24.8 days) gives what
    // it gives right after the origin.
    const std::vector<Event> early = stroke(8 * kMs);
    const TimeStamp::nanotime wrap = (2147483648LL - 40) * kMs;
    auto reference = make("xorg:");
    auto late = make("xorg:");
    int x = 0, y = 0;
    reference->applyi(0, 0, &x, &y, 0);
    late->applyi(0, 0, &x, &y, 0);
    std::vector<Event> crossing = stroke(wrap);
    EXPECT_EQ(run(*late, crossing), run(*reference, early));

    // Times at the ends of the 64-bit range and steps backward: no overflow.
    auto function = make("xorg:");
    const TimeStamp::nanotime times[] = {INT64_MAX, INT64_MIN + 1, 0, -5 * kMs, INT64_MAX};
    for (TimeStamp::nanotime t : times) {
        function->applyi(3, 1, &x, &y, t);
        EXPECT_GE(x, 3);
    }
}

TEST_F(XorgFunctionTest, ClearStateForgetsHistoryButKeepsTheClock) {
    const std::vector<Event> events = stroke(0);
    auto function = make("xorg:?num=3&den=2");
    const auto first = run(*function, events);
    // Without clearing, the history of the stroke shapes the same stroke
    // played again right after it.
    std::vector<Event> again = stroke(96 * kMs);
    EXPECT_NE(run(*function, again), first);
    // Cleared, the stroke replays exactly; its times count from the first
    // event ever seen, and only their differences matter.
    function->clearState();
    EXPECT_EQ(run(*function, stroke(2000 * kMs)), first);

    // Lightweight: the remainder goes.
    auto lightweight = make("xorg:lightweight?num=3&den=2");
    EXPECT_EQ(run(*lightweight, {{5, 0, 0}})[0].first, 7);
    lightweight->clearState();
    EXPECT_EQ(run(*lightweight, {{5, 0, 0}})[0].first, 7);
}

TEST_F(XorgFunctionTest, ApplydEqualsApplyi) {
    for (const char* uri : {"xorg:", "xorg:lightweight?num=3&den=2", "xorg:power?ca=0.7"}) {
        auto integer = make(uri);
        auto real = make(uri);
        for (const Event& e : stroke(0)) {
            int xi = 0, yi = 0;
            double xd = 0.5, yd = 0.5;
            integer->applyi(e.dx, e.dy, &xi, &yi, e.t);
            real->applyd(e.dx, e.dy, &xd, &yd, e.t);
            EXPECT_EQ(xd, xi) << uri;
            EXPECT_EQ(yd, yi) << uri;
        }
    }
    // Without time stamps the clock is read; the first event is unaccelerated.
    auto function = make("xorg:");
    int x = 0, y = 0;
    function->applyi(10, 0, &x, &y);
    EXPECT_EQ(x, 10);
}

TEST_F(XorgFunctionTest, URIWritesTheSettings) {
    const struct {
        const char* uri;
        bool expanded;
        const char* text;
    } cases[] = {
        {"xorg:", false, "xorg:"},
        {"xorg:", true, "xorg:?num=2&den=1&thr=4&cm=10&ca=1&ma=1&normalize=0"},
        {"xorg:lightweight", true, "xorg:lightweight?num=2&den=1&thr=4&normalize=0"},
        {"xorg:lightweight?cm=5&num=3", false, "xorg:lightweight?num=3"},
        {"xorg:noop?normalize=true", false, "xorg:noop?normalize=1"},
        {"xorg:?num=3&ca=2", false, "xorg:?num=3&ca=2"},
        {"xorg:power?ma=1.25&normalize=0&thr=0x10&den=7", false, "xorg:power?den=7&thr=16&ma=1.25"},
        {"xorg:classic?cm=0.333333333&user=x#frag", false, "xorg:classic?cm=0.333333"},
        {"xorg:?den=0", false, "xorg:?den=0"},
    };
    for (const auto& c : cases) {
        auto function = make(c.uri);
        EXPECT_EQ(function->getURI(c.expanded).asString(), c.text) << c.uri;
    }
}
