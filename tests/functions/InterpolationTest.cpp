#include "travik/functions/Interpolation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "travik/foundation/TimeStamp.h"
#include "travik/foundation/URI.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

namespace travik {
namespace {

std::string fixture(const std::string& name) {
    return std::string(TRAVIK_TEST_FIXTURES) + "/interpolation/" + name;
}

// The worked example's table: pixels 2, -, 9, 16 for 1 ... 4 counts.
const char* const kWorkedTable = "max-counts: 4\n1: 2\n3: 9\n4: 16\n";

// A 400 cpi mouse and a 96 ppi display; the directory of a test names the
// devices of its recording when it needs them.
class InterpolationTest : public ::testing::Test {
protected:
    InterpolationTest() : mouse(URI("dummy:?cpi=400")), display(URI("dummy:?ppi=96")) {}

    // Builds the function from text, keeping what it printed in errors.
    std::unique_ptr<Interpolation> make(const std::string& text) {
        URI uri(text);
        testing::internal::CaptureStderr();
        std::unique_ptr<Interpolation> f;
        try {
            f.reset(new Interpolation(uri, &mouse, &display));
        } catch (...) {
            errors = testing::internal::GetCapturedStderr();
            throw;
        }
        errors = testing::internal::GetCapturedStderr();
        return f;
    }

    // A function without a directory, holding the table loaded from text.
    std::unique_ptr<Interpolation> withTable(const std::string& text) {
        auto f = make("interp:" + fixture("no-such-directory"));
        testing::internal::CaptureStderr();
        f->loadTableStr(text);
        errors = testing::internal::GetCapturedStderr();
        return f;
    }

    // One applyi and the whole pixels it must give, per step, in order.
    struct Step {
        int dx, dy;
        int x, y;
    };
    static void expectSteps(Interpolation& f, const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            SCOPED_TRACE(testing::Message() << s.dx << "," << s.dy);
            int x = 99, y = 99;
            f.applyi(s.dx, s.dy, &x, &y, TimeStamp::undef);
            EXPECT_EQ(x, s.x);
            EXPECT_EQ(y, s.y);
        }
    }

    static std::vector<float> gains(const Interpolation& f) {
        std::vector<float> out;
        for (unsigned int i = 0; i < f.tableSize(); ++i)
            out.push_back(f.valueFromTable(i));
        return out;
    }

    DummyZevozozuDevice mouse;
    DummyDisplayDevice display;
    std::string errors;
};

TEST_F(InterpolationTest, BuildsGainTablesFromTableText) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<float> gains;
    };
    const Case cases[] = {
        {"worked example", kWorkedTable, {0, 2, 2.75f, 3, 4}},
        // M = 0: the single entry comes from key "1", one past the end.
        {"no max-counts", "1: 3\n", {3}},
        {"max-counts not a number", "max-counts: many\n1: 3\n", {3}},
        // Key M missing and no key M + 1: the tail falls to 0 at speed M.
        {"falls to zero", "max-counts: 4\n1: 2\n", {0, 2, (4.0f / 3) / 2, (2.0f / 3) / 3, 0}},
        // Key M + 1 presets the last anchor.
        {"preset of entry M", "max-counts: 4\n1: 2\n5: 20\n", {0, 2, 4, 14.0f / 3, 5}},
        // A positive key M wins over the preset.
        {"key M beats the preset", "max-counts: 2\n2: 8\n3: 100\n", {0, 4, 4}},
        // Zero, negative and non-numeric entries count as unknown.
        {"unknown entries", "max-counts: 4\n1: 2\n2: 0\n3: -3\n4: 16\n",
         {0, 2, (2 + 14.0f / 3) / 2, (2 + 28.0f / 3) / 3, 4}},
        {"non-numeric entry", "max-counts: 3\n1: 2\n2: lots\n3: 6\n", {0, 2, 2, 2}},
        // Entry 0 is an anchor of value 0; it is never divided.
        {"first key missing", "max-counts: 2\n2: 4\n", {0, 2, 2}},
        {"empty text", "", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = withTable(c.text);
        const std::vector<float> got = gains(*f);
        ASSERT_EQ(got.size(), c.gains.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.gains[i], 1e-6) << "entry " << i;
        EXPECT_EQ(errors, "");
    }
}

TEST_F(InterpolationTest, RejectsMaxCountsOutOfRange) {
    struct Case {
        const char* text;
        const char* value;  // as the message names it
    };
    const Case cases[] = {
        {"max-counts: -3\n1: 2\n", "-3"},
        {"max-counts: 1000001\n1: 2\n", "1000001"},
        // Beyond the int range: extraction saturates, and the value is still rejected.
        {"max-counts: 99999999999\n1: 2\n", "99999999999"},
        {"max-counts: -2147483648\n1: 2\n", "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto f = withTable(kWorkedTable);
        testing::internal::CaptureStderr();
        f->loadTableStr(c.text);
        errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(f->tableSize(), 1u);
        EXPECT_EQ(f->valueFromTable(0u), 0.0f);
        EXPECT_NE(errors.find("max-counts"), std::string::npos) << errors;
        EXPECT_NE(errors.find("table text"), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.value), std::string::npos) << errors;
        int x = -1, y = -1;
        f->applyi(30, 40, &x, &y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }

    // The limit itself is accepted.
    auto f = withTable("max-counts: 1000000\n1000000: 2000000\n");
    EXPECT_EQ(f->tableSize(), 1000001u);
    EXPECT_FLOAT_EQ(f->valueFromTable(1000000u), 2.0f);
    EXPECT_FLOAT_EQ(f->valueFromTable(500000u), 2.0f);
    EXPECT_EQ(errors, "");
}

TEST_F(InterpolationTest, RejectedMaxCountsInAFileNamesTheFile) {
    const std::string dir = fixture("negative");
    auto f = make("interp:" + dir);
    EXPECT_NE(errors.find(dir + "/neg.dat"), std::string::npos) << errors;
    EXPECT_NE(errors.find("-7"), std::string::npos) << errors;
    EXPECT_EQ(f->tableSize(), 1u);
    EXPECT_EQ(f->valueFromTable(0u), 0.0f);
}

TEST_F(InterpolationTest, LooksUpFractionalAndOutOfRangeSpeeds) {
    auto f = withTable(kWorkedTable);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double speed;
        double gain;
    };
    const Case cases[] = {
        {0, 0},     {1, 2},   {1.5, 2.375}, {3.25, 3.25}, {4, 4},   {4.5, 4},
        {5, 4},     {1e30, 4}, {inf, 4},    {-0.5, 0},    {-inf, 0}, {nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_DOUBLE_EQ(f->valueFromTable(c.speed), c.gain);
    }
    EXPECT_EQ(f->valueFromTable(5u), 4.0f);
    EXPECT_EQ(f->valueFromTable(UINT_MAX), 4.0f);
}

TEST_F(InterpolationTest, AppliesTheWorkedExampleWithRemainders) {
    auto f = withTable(kWorkedTable);
    expectSteps(*f, {
        {3, 4, 12, 16},  // speed 5, beyond the table: gain 4
        {1, 1, 2, 2},    // speed 1
        {2, 0, 5, 0},    // 5.5: remainder 0.5
        {2, 0, 6, 0},    // 5.5 + 0.5
        {-2, 0, -5, 0},  // direction changed: remainder dropped, then -0.5 kept
        {-2, 0, -6, 0},  // -5.5 - 0.5
    });
}

TEST_F(InterpolationTest, KeepsRemaindersPerAxis) {
    auto f = withTable(kWorkedTable);
    expectSteps(*f, {
        {2, 0, 5, 0},    // x remainder 0.5
        {-2, 0, -5, 0},  // x reversed: 0.5 dropped, -5.5 gives -5 and keeps -0.5
        {-2, 0, -6, 0},  // -5.5 - 0.5
        {-2, 0, -5, 0},  // x remainder -0.5 again
        {0, 2, 0, 5},    // x has no motion: -0.5 gives 0 and stays; y remainder 0.5
        {-2, 0, -6, 0},  // x: -5.5 - 0.5; y has no motion and keeps 0.5
        {0, 2, 0, 6},    // y: 5.5 + 0.5
        {0, 2, 0, 5},    // y remainder 0.5 again
        {0, -2, 0, -5},  // y reversed: dropped, then -0.5
    });

    // clearState drops both remainders. (Negative motion: after clearState
    // the last direction counts as negative, so only clearState can drop it.)
    int x = 0, y = 0;
    f->applyi(-2, -2, &x, &y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, -6);
    f->clearState();
    f->applyi(-2, -2, &x, &y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, -5);
}

TEST_F(InterpolationTest, ApplydIsStatelessAndApplyiIsNot) {
    auto f = withTable(kWorkedTable);
    double dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
    f->applyd(2, 0, &dx1, &dy1);
    f->applyd(2, 0, &dx2, &dy2);
    EXPECT_DOUBLE_EQ(dx1, 5.5);
    EXPECT_DOUBLE_EQ(dx2, 5.5);
    f->applyd(-3, 4, &dx1, &dy1);
    EXPECT_DOUBLE_EQ(dx1, -12.0);
    EXPECT_DOUBLE_EQ(dy1, 16.0);

    // applyd does not disturb the remainder that applyi carries.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    f->applyi(2, 0, &x1, &y1);
    f->applyd(-2, 0, &dx1, &dy1);
    f->applyi(2, 0, &x2, &y2);
    EXPECT_EQ(x1, 5);
    EXPECT_EQ(x2, 6);
}

TEST_F(InterpolationTest, HugeOrNonFiniteResultsSaturate) {
    // A gain of about 3.4e38 at every speed: any motion overflows int.
    auto f = withTable("1: 3.4e38\n");
    int x = 0, y = 0;
    f->applyi(1000, -1000, &x, &y);
    EXPECT_EQ(x, INT_MAX);
    EXPECT_EQ(y, INT_MIN);
    // No remainder is carried from a saturated result.
    f->applyi(1, 0, &x, &y);
    EXPECT_EQ(x, INT_MAX);
    f->applyi(INT_MIN, INT_MAX, &x, &y);
    EXPECT_EQ(x, INT_MIN);
    EXPECT_EQ(y, INT_MAX);

    // A preset of -3.4e38 against an entry of +3.4e38: the difference
    // overflows, so the gains are 0, 3.4e38, -inf, -inf. Pixels saturate,
    // and 0 counts times an infinite gain (NaN) give 0.
    f = withTable("max-counts: 3\n1: 3.4e38\n4: -3.4e38\n");
    EXPECT_TRUE(std::isinf(f->valueFromTable(2u)));
    struct Step {
        int dx, dy;
        int x, y;
    };
    const Step steps[] = {
        {1, 0, INT_MAX, 0},
        {-2, 0, INT_MAX, 0},  // -2 * -inf
        {3, 0, INT_MIN, 0},
        {100, 0, INT_MIN, 0},
        // The y axis kept no NaN remainder: 3.4e38 * -1 saturates.
        {0, -1, 0, INT_MIN},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.dx << "," << s.dy);
        f->applyi(s.dx, s.dy, &x, &y);
        EXPECT_EQ(x, s.x);
        EXPECT_EQ(y, s.y);
    }
}

TEST_F(InterpolationTest, LoadsTablesFromADirectoryThroughAliases) {
    struct Case {
        const char* uri;
        int pixels;              // applyi(10, 0)
        const char* f;           // getURI(false)'s "f"
        const char* error;       // a text that the error stream holds, or "" for none
    };
    const Case cases[] = {
        {"worked?f=four", 40, "four", ""},        // alias
        {"worked?f=f4", 40, "f4", ""},            // a plain name that is no alias
        {"worked", 40, "f4", ""},                 // the default function
        {"aliases?f=uno", 10, "uno", ""},
        {"aliases?f=three", 30, "three", ""},
        {"aliases", 20, "dos", ""},               // a default that is an alias works here
        // ...but not as the fallback: dos.dat does not exist, so the table is empty.
        {"aliases?f=tres-typo", 0, "tres-typo", "tres-typo.dat"},
        // Lists are read as their first word: only x -> a exists.
        {"blanks?f=x", 50, "x", ""},
        {"blanks?f=y", 50, "y", "/y.dat"},        // no alias: y.dat, then the fallback a.dat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        auto f = make("interp:" + fixture(c.uri));
        int x = -1, y = -1;
        f->applyi(10, 0, &x, &y);
        EXPECT_EQ(x, c.pixels);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(f->getURI(false).query, std::string("f=") + c.f);
        if (*c.error == 0) {
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        }
    }
}

TEST_F(InterpolationTest, ReportsMissingFilesOnTheErrorStream) {
    const std::string worked = fixture("worked");
    auto f = make("interp:" + worked + "?f=nosuch");
    EXPECT_EQ(errors, "Unable to open the interpolation data from " + worked +
                          "/nosuch.dat\nLoaded the default function from" + worked +
                          "/f4.dat\n");
    EXPECT_EQ(f->getURI(false).query, "f=nosuch");
    EXPECT_FLOAT_EQ(f->valueFromTable(2u), 2.75f);

    // Both the requested and the fallback table missing: one message, gain 0.
    const std::string aliases = fixture("aliases");
    f = make("interp:" + aliases + "?f=nosuch");
    EXPECT_EQ(errors, "Unable to open the interpolation data from " + aliases + "/nosuch.dat\n");
    EXPECT_EQ(f->tableSize(), 1u);
    EXPECT_EQ(f->valueFromTable(0u), 0.0f);

    // No config.dict: message, gain 0, normalize off.
    const std::string missing = fixture("no-such-directory");
    f = make("interp:" + missing + "?f=x&normalize=1");
    EXPECT_EQ(errors, "Unable to open the interpolation file " + missing + "/config.dict\n");
    int x = -1, y = -1;
    f->applyi(100, -100, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    double dx = -1, dy = -1;
    f->applyd(100, -100, &dx, &dy);
    EXPECT_EQ(dx, 0.0);
    EXPECT_EQ(dy, 0.0);
    EXPECT_EQ(f->getURI(true).query, "f=x&normalize=0");

    // Another scheme is reported and otherwise ignored.
    f = make("other:" + worked);
    EXPECT_EQ(errors, "Interpolation warning: scheme is 'other', should be 'interp'\n");
    EXPECT_FLOAT_EQ(f->valueFromTable(4u), 4.0f);
}

TEST_F(InterpolationTest, NormalisesByTheRecordingDevices) {
    // Recorded at 800 cpi on 48 ppi; the gain table is 0, 1, 2, 3, 4 (gain =
    // speed). Our mouse: 400 cpi, display 96 ppi, so speeds double and
    // pixels double.
    auto f = make("interp:" + fixture("normalized") + "?normalize=1");
    EXPECT_EQ(errors, "");
    EXPECT_EQ(f->getURI(false).query, "f=square&normalize=1");
    double dx = 0, dy = 0;
    f->applyd(1, 1, &dx, &dy);  // speed 1 -> 2: gain 2, times 2
    EXPECT_DOUBLE_EQ(dx, 4.0);
    EXPECT_DOUBLE_EQ(dy, 4.0);
    int x = 0, y = 0;
    f->applyi(2, 0, &x, &y);  // speed 4: gain 4, times 2
    EXPECT_EQ(x, 16);

    // A 300 cpi mouse: speed 1 becomes 800 / 300, between two entries.
    mouse.cpi = 300;
    f->applyd(1, 0, &dx, &dy);
    EXPECT_NEAR(dx, 800.0 / 300 * 2, 1e-12);
    f->applyi(1, 0, &x, &y);
    EXPECT_EQ(x, 5);  // 5.33

    // Without "normalize" the table is used as it is.
    mouse.cpi = 400;
    f = make("interp:" + fixture("normalized"));
    f->applyd(1, 1, &dx, &dy);
    EXPECT_DOUBLE_EQ(dx, 1.0);
    EXPECT_EQ(f->getURI(false).query, "f=square");
    EXPECT_EQ(f->getURI(true).query, "f=square&normalize=0");

    // A directory that names no recording devices clears the request.
    f = make("interp:" + fixture("worked") + "?normalize=1");
    EXPECT_EQ(f->getURI(false).query, "f=f4");
}

TEST_F(InterpolationTest, NormalisingWithResolutionsOfZeroGivesDefinedResults) {
    auto f = make("interp:" + fixture("normalized") + "?normalize=1");
    mouse.cpi = 0;  // speed ratio 800 / 0: infinite speed, last entry
    double dx = 0, dy = 0;
    f->applyd(1, 0, &dx, &dy);
    EXPECT_DOUBLE_EQ(dx, 8.0);
    int x = -1, y = -1;
    f->applyi(1, 0, &x, &y);
    EXPECT_EQ(x, 8);

    // A display without a resolution: NaN pixels give 0.
    mouse.cpi = 400;
    DummyDisplayDevice blank(URI("dummy:"));
    URI uri("interp:" + fixture("normalized") + "?normalize=1");
    Interpolation g(uri, &mouse, &blank);
    g.applyi(3, 0, &x, &y);
    EXPECT_EQ(x, 0);
    g.applyd(3, 0, &dx, &dy);
    EXPECT_TRUE(std::isnan(dx));
}

TEST_F(InterpolationTest, UnsupportedRecordingDevicesThrow) {
    EXPECT_THROW(make("interp:" + fixture("bad-device")), std::runtime_error);
    EXPECT_THROW(make("interp:" + fixture("bad-display")), std::runtime_error);
}

TEST_F(InterpolationTest, DescribesItselfAsAURI) {
    struct Case {
        const char* uri;
        bool expanded;
        const char* text;
    };
    const Case cases[] = {
        {"interp:/some/dir?f=x", false, "interp:/some/dir?f=x"},
        {"interp:/some/dir?f=x", true, "interp:/some/dir?f=x&normalize=0"},
        {"interp:/some/dir", false, "interp:/some/dir?f="},
        // Characters that would break the query are escaped.
        {"interp:/some/dir?f=a%26b%3D1", false, "interp:/some/dir?f=a%26b%3D1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        auto f = make(c.uri);
        EXPECT_EQ(f->getURI(c.expanded).asString(), c.text);
    }

    // A directory given as the opaque part is reported as the path.
    auto f = make("interp:relative/dir?f=x");
    const URI described = f->getURI(false);
    EXPECT_EQ(described.scheme, "interp");
    EXPECT_EQ(described.path, "relative/dir");
    EXPECT_EQ(described.opaque, "");

    // The escaped name loads back as the same name.
    f = make("interp:/some/dir?f=a%26b");
    URI again = f->getURI(false);
    std::string name;
    ASSERT_TRUE(URI::getQueryArg(again.query, "f", &name));
    EXPECT_EQ(name, "a&b");
}

}  // namespace
}  // namespace travik
