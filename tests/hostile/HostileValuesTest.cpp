// Hostile configuration values: every URI key of every scheme that needs no hardware and no X
// server, as the factories' scheme tables list them (SchemeInfo.h), given values a user may type by mistake or on purpose (empty, huge, negative, NaN,
// infinities, words, 0x and octal forms, escapes, very long texts). Each object must be built
// as its header says (warnings allowed), describe itself with a text that builds an equivalent
// object, and take reports of every size, without a crash or undefined behaviour under the
// sanitizers (scripts/test-sanitizers runs this suite under ASan+UBSan). The keys of the
// system zevozozu devices ("any", "input") are in tests/input/linuxHostileValuesTest.cpp; the
// data files (tables, chain files) are in HostileFilesTest.cpp.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "travik/foundation/SchemeInfo.h"
#include "travik/foundation/URI.h"
#include "travik/functions/FunctionSchemes.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/DeviceSchemes.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"
#include "travik/output/DisplaySchemes.h"

using namespace travik;

namespace {

// Decoded values; each is written into the query percent-encoded, so that the reader sees the
// text exactly.
const std::vector<std::string>& hostileValues() {
    static const std::vector<std::string> values = {
        "", "0", "-0", "1", "-1", "2147483647", "2147483648", "-2147483648", "-2147483649",
        "4294967296", "99999999999999999999999999", "-99999999999999999999999999",
        "1e39", "-1e39", "1e308", "1e309", "-1e309", "1e-400", "4.9e-324", "nan", "NaN", "-nan",
        "nan(0x7ff)", "inf", "-inf", "infinity", "INF", "0x", "0x7fffffff", "0x80000000",
        "0xffffffffffffffff", "-0x10", "0x1p-1074", "010", "08", "0777777777777", "abc", " 12",
        "12abc", "+", "-", "true", "false", "yes", "%", "%zz", "&", "=", "\xff\xfe",
        std::string("\0", 1), std::string(4096, '9'), std::string(4096, 'x'),
        "1" + std::string(400, '0') + ".5",
    };
    return values;
}

// The same value in raw query forms the encoded writing cannot give: an escape cut short, a
// key without "=", a repeated key (the first occurrence wins).
std::vector<std::string> queriesFor(const std::string& key, const std::string& value) {
    return {key + "=" + URI::encode(value, 1), key, key + "=%", key + "=%4", key + "=+",
            key + "=" + URI::encode(value, 1) + "&" + key + "=1"};
}

// The spellings of a scheme's keys that take a value of their own type: every name and alias,
// without the URI-valued keys (the inner functions have a test of their own below).
std::vector<std::string> spellingsOf(const SchemeInfo& scheme) {
    std::vector<std::string> spellings;
    for (const KeyInfo& key : scheme.keys) {
        if (key.type == KeyType::Uri) continue;
        spellings.push_back(key.name);
        spellings.insert(spellings.end(), key.aliases.begin(), key.aliases.end());
    }
    return spellings;
}

const SchemeInfo* findScheme(const std::vector<SchemeInfo>& schemes, const std::string& name) {
    for (const SchemeInfo& scheme : schemes)
        if (scheme.name == name) return &scheme;
    return nullptr;
}

// "<scheme>:?<query>" for every hostile query of every key of the schemes that need nothing.
// "replay" is left out: it needs a recording, and refuses values the dummies take (see
// ReplayDeviceRefusesOrKeepsEveryValueOfEveryKey).
std::vector<std::string> hostileTextsOf(const std::vector<SchemeInfo>& schemes,
                                        bool replay = false) {
    std::vector<std::string> texts;
    for (const SchemeInfo& scheme : schemes) {
        if (!scheme.needs.empty() || (scheme.name == "replay") != replay) continue;
        for (const std::string& key : spellingsOf(scheme))
            for (const std::string& value : hostileValues())
                for (const std::string& query : queriesFor(key, value))
                    texts.push_back(scheme.name + ":?" + query);
    }
    return texts;
}

std::string join(const std::string& base, const std::string& query) {
    if (query.empty()) return base;
    return base + (base.find('?') == std::string::npos ? "?" : "&") + query;
}

// Reports of every size, a pause and a zero report among them.
void runReports(TransferFunction& function) {
    const int counts[][2] = {{0, 0},        {1, 0},        {0, -1},      {3, 4},
                             {-127, 127},   {1000, -1000}, {65535, 1},   {INT_MAX, 0},
                             {0, INT_MIN},  {INT_MIN, INT_MAX}, {INT_MIN, INT_MIN},
                             {-1, -1},      {2, 2}};
    TimeStamp::nanotime t = 1500000000000000000;
    for (const auto& c : counts) {
        int px = 0, py = 0;
        double fx = 0, fy = 0;
        function.applyi(c[0], c[1], &px, &py, t);
        function.applyd(c[0], c[1], &fx, &fy, t);
        function.applyi(c[0], c[1], &px, &py, TimeStamp::undef);
        t += 8 * TimeStamp::one_millisecond;
    }
    function.clearState();
    int px = 0, py = 0;
    function.applyi(1, 1, &px, &py, t + TimeStamp::one_second);
}

// Creation must either succeed or refuse with a runtime_error naming what it refuses.
template <typename T, typename Make>
std::unique_ptr<T> tryCreate(Make make, std::string* refusal) {
    try {
        return std::unique_ptr<T>(make());
    } catch (const std::runtime_error& error) {
        *refusal = error.what();
        return nullptr;
    }
}

class HostileValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mouse.reset(ZevozozuDevice::create("dummy:?cpi=800&hz=125"));
        screen.reset(DisplayDevice::create("dummy:?bw=1920&bh=1080&w=508&h=285.75"));
        testing::internal::CaptureStderr();  // the warnings are allowed, not wanted in the log
    }
    void TearDown() override { testing::internal::GetCapturedStderr(); }

    // Builds the function, runs reports through it, and checks that its expanded text builds
    // a function with the same expanded text. Returns false when the factory refused.
    bool exercise(const std::string& text, std::string* refusal) {
        auto function = tryCreate<TransferFunction>(
            [&] { return TransferFunction::create(text, mouse.get(), screen.get()); }, refusal);
        if (!function) return false;
        runReports(*function);
        const std::string expanded = function->getURI(true).asString();
        function->getURI(false);
        std::string again;
        auto rebuilt = tryCreate<TransferFunction>(
            [&] { return TransferFunction::create(expanded, mouse.get(), screen.get()); }, &again);
        EXPECT_TRUE(rebuilt) << text << " describes itself as " << expanded << ", refused: " << again;
        if (rebuilt) {
            EXPECT_EQ(rebuilt->getURI(true).asString(), expanded) << text;
            runReports(*rebuilt);
        }
        return true;
    }

    std::unique_ptr<ZevozozuDevice> mouse;
    std::unique_ptr<DisplayDevice> screen;
};

TEST_F(HostileValuesTest, ReplayDeviceRefusesOrKeepsEveryValueOfEveryKey) {
    const std::string file = TRAVIK_TEST_FIXTURES "/recordings/plain-two-frames.yml";
    std::size_t refused = 0, kept = 0;
    for (std::string text : hostileTextsOf(zevozozuDeviceSchemes(), true)) {
        text.replace(0, std::string("replay:").size(), "replay:" + file);
        std::unique_ptr<ZevozozuDevice> device;
        try {
            device.reset(ZevozozuDevice::create(text));
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("replay: key"), std::string::npos) << e.what();
            ++refused;
            continue;
        }
        const double cpi = device->getResolution(), hz = device->getUpdateFrequency();
        EXPECT_TRUE(std::isfinite(cpi) && cpi > 0) << text;
        EXPECT_TRUE(std::isfinite(hz) && hz > 0) << text;
        const std::string expanded = device->getURI(true, false).asString();
        std::unique_ptr<ZevozozuDevice> again(ZevozozuDevice::create(expanded));
        EXPECT_EQ(again->getURI(true, false).asString(), expanded) << text;
        ++kept;
    }
    EXPECT_GT(refused, 0u);
    EXPECT_GT(kept, 0u);
}

TEST_F(HostileValuesTest, DummyDevicesTakeEveryValueOfEveryKey) {
    // Every device and display scheme that needs no hardware, with every key of its table.
    const std::vector<std::string> deviceTexts = hostileTextsOf(zevozozuDeviceSchemes());
    const std::vector<std::string> displayTexts = hostileTextsOf(displayDeviceSchemes());
    ASSERT_FALSE(deviceTexts.empty());
    ASSERT_FALSE(displayTexts.empty());
    for (const std::string& text : deviceTexts) {
        std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create(text));
        double fallback = 7;
        const double cpi = device->getResolution(&fallback);
        device->getUpdateFrequency(&fallback);
        // Integers read modulo 2^32: never a value the reader cannot hold.
        EXPECT_GE(cpi, INT_MIN) << text;
        EXPECT_LE(cpi, INT_MAX) << text;
        const std::string expanded = device->getURI(true, false).asString();
        std::unique_ptr<ZevozozuDevice> again(ZevozozuDevice::create(expanded));
        EXPECT_EQ(again->getURI(true, false).asString(), expanded) << text;
    }
    for (const std::string& text : displayTexts) {
        std::unique_ptr<DisplayDevice> display(DisplayDevice::create(text));
        double h = 0, v = 0;
        display->getResolution(&h, &v, nullptr);
        display->getRefreshRate(nullptr);
        display->getBounds(nullptr);
        display->getSize(nullptr);
        const std::string expanded = display->getURI(true).asString();
        std::unique_ptr<DisplayDevice> again(DisplayDevice::create(expanded));
        EXPECT_EQ(again->getURI(true).asString(), expanded) << text;
    }
}

TEST_F(HostileValuesTest, FunctionsTakeEveryValueOfEveryKey) {
    // Every function scheme that needs no hardware nor X server, with every key of its table
    // and, for a scheme rewritten into another, the keys of that one too ("f" of "osx:" is read
    // before the rewriting adds its own). The URIs before the hostile argument: a scheme's
    // bare URI unless it needs more to be made.
    const std::string innerConstant = "transFunc=" + URI::encode(URI::encode("constant:?cdgain=4", 1), 1);
    const std::map<std::string, std::vector<std::string>> bases = {
        {"subpixel", {"subpixel:?cardinality=1000&widgetSize=200&" + innerConstant}},
        {"interp",
         {"interp:" TRAVIK_TEST_FIXTURES "/interpolation/worked",
          "interp:" TRAVIK_TEST_FIXTURES "/interpolation/normalized"}},
        // Both servers' routines.
        {"xorg", {"xorg:?x=1", "xorg:?server=1.21&x=1"}},
    };
    struct Scheme {
        std::string base;               // the URI before the hostile argument
        std::vector<std::string> keys;  // the keys it reads
    };
    std::vector<Scheme> schemes;
    for (const SchemeInfo& info : functionSchemes()) {
        if (!info.needs.empty()) continue;
        std::vector<std::string> keys = spellingsOf(info);
        if (!info.becomes.empty()) {
            const std::vector<std::string> more = spellingsOf(*findScheme(functionSchemes(), info.becomes));
            keys.insert(keys.end(), more.begin(), more.end());
        }
        const auto found = bases.find(info.name);
        const std::vector<std::string> texts =
            found != bases.end() ? found->second : std::vector<std::string>{info.name + ":"};
        for (const std::string& text : texts) {
            if (info.names.empty()) {
                schemes.push_back({text, keys});
                continue;
            }
            // Every name of the opaque part, none, and one that no scheme knows.
            URI uri(text);
            std::vector<std::string> names = info.names;
            names.push_back("");
            names.push_back("unknown");
            for (const std::string& name : names)
                schemes.push_back({info.name + ":" + name + "?" + uri.query, keys});
        }
    }
    EXPECT_GE(schemes.size(), 9u + 2 * 13u);

    std::size_t built = 0;
    for (const Scheme& scheme : schemes) {
        for (const std::string& key : scheme.keys) {
            for (const std::string& value : hostileValues()) {
                for (const std::string& query : queriesFor(key, value)) {
                    const std::string text = join(scheme.base, query);
                    std::string refusal;
                    if (exercise(text, &refusal)) {
                        ++built;
                    } else {
                        ADD_FAILURE() << text << " refused: " << refusal;
                    }
                }
            }
        }
    }
    EXPECT_GT(built, 0u);
}

TEST_F(HostileValuesTest, HostileInnerFunctionsAreBuiltOrRefusedByTheFactory) {
    // "transFunc" names a whole URI: the inner function is built from it or the factory
    // refuses it with its own error; a sub-pixel function never outlives a failed inner one.
    struct Case {
        std::string inner;  // decoded inner URI ("" for a missing transFunc)
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"", false},
        {"bogus:", false},
        {std::string(100000, 'c'), false},
        {"constant:?cdgain=nan", true},
        {"constant:?cdgain=-1e39", true},
        {"naive:?cdgain=inf", true},
        {"sigmoid:?gmin=inf&gmax=-inf&v1=nan&v2=0", true},
        {"xorg:power?cm=inf&ca=nan&ma=-1e39&num=-2147483648&den=0&thr=-1", true},
        {"subpixel:?cardinality=1&widgetSize=2147483647&transFunc=naive%253A%253Fcdgain%253D0", true},
        {"composition:", true},
    };
    for (const Case& c : cases) {
        std::string text = "subpixel:?cardinality=1000&widgetSize=200";
        if (!c.inner.empty()) text += "&transFunc=" + URI::encode(URI::encode(c.inner, 1), 1);
        std::string refusal;
        const bool built = exercise(text, &refusal);
        EXPECT_EQ(built, c.accepted) << c.inner.substr(0, 80);
        if (!built) {
            EXPECT_EQ(refusal.rfind("Unsupported function: ", 0), 0u) << refusal;
        }
    }
}

TEST_F(HostileValuesTest, HostileDevicesUnderEveryFunction) {
    // The functions divide by the device and display resolutions and multiply by the rates:
    // zero, negative, NaN and infinite ones give saturated or zero pixels, never undefined
    // behaviour.
    const std::vector<std::string> devices = {
        "dummy:?cpi=0&hz=0", "dummy:?cpi=-400&hz=-125", "dummy:?cpi=2147483647&hz=2147483647",
        "dummy:?cpi=1&hz=1"};
    const std::vector<std::string> displays = {
        "dummy:", "dummy:?ppi=nan", "dummy:?ppi=inf", "dummy:?ppi=-96", "dummy:?ppi=1e-300",
        "dummy:?bw=1e39&bh=1e39&w=1e-39&h=1e-39", "dummy:?bw=-1920&bh=1080&w=0&h=285"};
    const std::vector<std::string> functions = {
        "constant:", "constant:?nosubpix", "naive:?cdgain=3", "sigmoid:",
        "subpixel:?cardinality=1000&widgetSize=200&transFunc=constant%253A",
        "interp:" TRAVIK_TEST_FIXTURES "/interpolation/normalized?normalize=1",
        "xorg:?normalize=1", "xorg:lightweight?normalize=1", "xorg:?server=1.21&normalize=1",
        "libinput:?dpi=400", "libinput:?profile=custom&points=0,2,5&step=0.5",
        "libinput:?device=pointingstick&trackers=16", "composition:"};
    // Every scheme that the factory makes has its place in the list.
    for (const SchemeInfo& scheme : functionSchemes()) {
        if (!scheme.needs.empty() || !scheme.becomes.empty()) continue;
        bool listed = false;
        for (const std::string& text : functions) listed = listed || URI(text).scheme == scheme.name;
        EXPECT_TRUE(listed) << scheme.name;
    }
    for (const std::string& deviceText : devices) {
        for (const std::string& displayText : displays) {
            std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create(deviceText));
            std::unique_ptr<DisplayDevice> display(DisplayDevice::create(displayText));
            for (const std::string& text : functions) {
                SCOPED_TRACE(deviceText + " " + displayText + " " + text);
                std::unique_ptr<TransferFunction> function(
                    TransferFunction::create(text, device.get(), display.get()));
                runReports(*function);
            }
        }
    }
}

TEST_F(HostileValuesTest, TheLongestReportsKeepTheirLength) {
    // Both counts INT_MIN: the squared length is 2^63, beyond a signed 64-bit sum (it used to
    // wrap to a negative number, whose root is NaN). The speed is then far above the ramp, so
    // the gain is the maximum one: 6 x 96 ppi / 800 cpi = 0.72 pixels per count.
    std::unique_ptr<TransferFunction> sigmoid(
        TransferFunction::create("sigmoid:", mouse.get(), screen.get()));
    double x = 0, y = 0;
    sigmoid->applyd(INT_MIN, INT_MIN, &x, &y, TimeStamp::undef);
    const double k = 6.0 * screen->getResolution(nullptr, nullptr, nullptr) / 800.0;
    EXPECT_DOUBLE_EQ(x, INT_MIN * k);
    EXPECT_DOUBLE_EQ(y, INT_MIN * k);
    int px = 0, py = 0;
    sigmoid->applyi(INT_MIN, INT_MIN, &px, &py, TimeStamp::undef);
    // In single precision, whose step is 128 at this size.
    EXPECT_NEAR(px, INT_MIN * k, 256.0);
    EXPECT_NEAR(py, INT_MIN * k, 256.0);
}

TEST_F(HostileValuesTest, HostileSchemesAndShapesAreRefusedByName) {
    // The factories refuse what they do not know with their own messages, whatever the text
    // holds; display names that no server has fail to open without touching one.
    struct Case {
        std::string text;
        std::string refusalStart;  // of the message
    };
    const std::string longText(100000, 'x');
    const std::vector<Case> devices = {
        {"Dummy:", "Unsupported zevozozu device: \"Dummy:\""},
        {longText, "Unsupported zevozozu device: \""},
        {std::string("dum\0my:", 7), "Unsupported zevozozu device: \""},
        {"?dummy:", "Unsupported zevozozu device: \""},
    };
    for (const Case& c : devices) {
        std::string refusal;
        auto device = tryCreate<ZevozozuDevice>([&] { return ZevozozuDevice::create(c.text); }, &refusal);
        EXPECT_FALSE(device) << c.text.substr(0, 40);
        EXPECT_EQ(refusal.rfind(c.refusalStart, 0), 0u) << refusal.substr(0, 80);
    }
    const std::vector<Case> displays = {
        {"screen:", "Unsupported display device: \"screen:\""},
        {longText, "Unsupported display device: \""},
        {"xorgdisplay::99999.0", "xorgDisplayDevice: can't open display"},
        {"xorgdisplay:" + std::string(5000, ':'), "xorgDisplayDevice: can't open display"},
    };
    for (const Case& c : displays) {
        std::string refusal;
        auto display = tryCreate<DisplayDevice>([&] { return DisplayDevice::create(c.text); }, &refusal);
        EXPECT_FALSE(display) << c.text.substr(0, 40);
        // Builds without X11 refuse the scheme itself.
        const bool refusedAsExpected = refusal.rfind(c.refusalStart, 0) == 0 ||
                                       refusal.rfind("Unsupported display device: ", 0) == 0;
        EXPECT_TRUE(refusedAsExpected) << refusal.substr(0, 80);
    }
    const std::vector<Case> functions = {
        {"interpolation:", "Unsupported function: interpolation:"},
        {longText, "Unsupported function: "},
        {"composition:" TRAVIK_TEST_FIXTURES "/no-such-chain", "Composition: unable to open file "},
    };
    for (const Case& c : functions) {
        std::string refusal;
        EXPECT_FALSE(exercise(c.text, &refusal)) << c.text.substr(0, 40);
        EXPECT_EQ(refusal.rfind(c.refusalStart, 0), 0u) << refusal.substr(0, 80);
    }
}

}  // namespace
