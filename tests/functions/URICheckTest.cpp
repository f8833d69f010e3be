// URICheck (travik/foundation/URICheck.h) through the three factories: for each kind of problem
// a URI and the message; strict refuses with std::invalid_argument and that message, lenient
// writes it as one warning line and makes the object that the URI's readers always made (the
// same as a problem-free URI written beside the case). Then the set-ups that only strict
// refuses: devices and displays without a finite positive resolution or rate, "interp:"
// directories without a usable table.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "travik/foundation/URI.h"
#include "travik/foundation/URICheck.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

using namespace travik;

namespace {

std::string fixture(const std::string& name) {
    return std::string(TRAVIK_TEST_FIXTURES) + "/functions/" + name;
}

// The message of the std::invalid_argument that made throws, or "" when it throws nothing.
std::string refusal(const std::function<void()>& made) {
    try {
        made();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "";
}

struct Devices {
    std::unique_ptr<ZevozozuDevice> input{ZevozozuDevice::create("dummy:?cpi=800&hz=125")};
    std::unique_ptr<DisplayDevice> output{DisplayDevice::create("dummy:?ppi=110")};
};

struct Case {
    std::string uri;
    std::string message;  // strict's message; lenient's line is "<factory>: warning: " + it
    std::string sameAs;   // a problem-free URI of the object that lenient makes
};

std::string subpixelOf(const std::string& inner) {
    // The inner URI is encoded twice: once for the query, once more by the function's reader.
    return "subpixel:?cardinality=1000&widgetSize=200&transFunc=" +
           URI::encode(URI::encode(inner, 1), 1);
}

const Case kFunctionCases[] = {
    // Unknown keys, with the closest known key when there is one.
    {"sigmoid:?gmn=1", "sigmoid: unknown key 'gmn' (did you mean 'gmin'?)", "sigmoid:"},
    {"constant:?cdgian=2", "constant: unknown key 'cdgian' (did you mean 'cdgain'?)",
     "constant:"},
    {"naive:?speed=2", "naive: unknown key 'speed' (known: cdgain, gain)", "naive:"},
    // Values that do not read as their type.
    {"sigmoid:?gmin=abc", "sigmoid: key 'gmin' = 'abc' is not a float", "sigmoid:?gmin=0"},
    {"constant:?cdgain=2&nosubpix=yes",
     "constant: key 'nosubpix' = 'yes' is not a bool (true, false, an empty value or an "
     "integer)",
     "constant:?cdgain=2&nosubpix=false"},
    {"xorg:?thr=4.5", "xorg: key 'thr' = '4.5' is not an int (decimal, 0x hexadecimal or 0 octal)",
     "xorg:?thr=4"},
    {"xorg:?num=", "xorg: key 'num' = '' is not an int (decimal, 0x hexadecimal or 0 octal)",
     "xorg:?num=0"},
    {"xorg:?num=99999999999", "xorg: key 'num' = '99999999999' does not fit an int", ""},
    {"sigmoid:?gmax=inf", "sigmoid: key 'gmax' = 'inf' is not a finite float", ""},
    {"xorg:?cm=1e39", "xorg: key 'cm' = '1e39' is not a finite float", ""},
    // Several problems in one line, in the order of the query.
    {"sigmoid:?gmn=1&v1=x", "sigmoid: unknown key 'gmn' (did you mean 'gmin'?); sigmoid: key "
                            "'v1' = 'x' is not a float",
     "sigmoid:?v1=0"},
    // Opaque names.
    {"xorg:bogus",
     "xorg: unknown name 'bogus' (known: noop, lightweight, none, classic, devicespecific, "
     "polynomial, smoothlinear, simple, power, linear, smoothlimited)",
     ""},
    {"xorg:clasic", "xorg: unknown name 'clasic' (did you mean 'classic'?)", ""},
    // Platform schemes: checked as given, with their own keys and those of what they become.
    {"windows:?slider=9", "windows: key 'slider' = '9' is outside -5 ... 5", ""},
    {"windows:?epp=true", "windows: key 'epp' = 'true' is not an int (decimal, 0x hexadecimal "
                          "or 0 octal)",
     "windows:?epp=0"},
    {"windows:?slider=1&normalise=1",
     "windows: unknown key 'normalise' (did you mean 'normalize'?)", "windows:?slider=1"},
    {"osx:?setting=7",
     "osx: key 'setting' = '7' is not one of 0, 0.125, 0.3125, 0.5, 0.6875, 0.875, 1, 1.5, 2, "
     "2.5, 3",
     ""},
    {"system:?thrs=4", "system: unknown key 'thrs' (did you mean 'thr'?)", ""},
    // The inner function of subpixel, and each line of a chain file.
    {subpixelOf("sigmoid:?gmn=1"),
     "subpixel: transFunc 'sigmoid:?gmn=1': sigmoid: unknown key 'gmn' (did you mean 'gmin'?)",
     subpixelOf("sigmoid:")},
    {subpixelOf(subpixelOf("constant:?nosubpix=x")),
     "subpixel: transFunc '" + subpixelOf("constant:?nosubpix=x") +
         "': subpixel: transFunc 'constant:?nosubpix=x': constant: key 'nosubpix' = 'x' is not "
         "a bool (true, false, an empty value or an integer)",
     subpixelOf(subpixelOf("constant:?nosubpix=0"))},
    {"composition:" + fixture("chain_typo.txt"),
     "composition: " + fixture("chain_typo.txt") +
         " line 3 'sigmoid:?gmn=1': sigmoid: unknown key 'gmn' (did you mean 'gmin'?)",
     ""},
    // debugLevel is accepted everywhere.
    {"constant:?debugLevel=1", "", "constant:"},
};

}  // namespace

TEST(URICheckTest, FunctionURIsWithProblems) {
    for (const Case& c : kFunctionCases) {
        Devices d;
        EXPECT_EQ(refusal([&] {
                      delete TransferFunction::create(c.uri, d.input.get(), d.output.get(),
                                                      URICheck::strict);
                  }),
                  c.message)
            << c.uri;
        // Made leniently, "system:" would need an X server (xorgSystemFunctionSchemeTest).
        if (c.uri.rfind("system:", 0) == 0) continue;

        testing::internal::CaptureStderr();
        std::unique_ptr<TransferFunction> lenient(
            TransferFunction::create(c.uri, d.input.get(), d.output.get()));
        const std::string warned = testing::internal::GetCapturedStderr();
        if (c.message.empty()) {
            EXPECT_EQ(warned, "") << c.uri;
        } else {
            // One line, first (the function's own messages, if any, follow it).
            EXPECT_EQ(warned.substr(0, warned.find('\n') + 1),
                      "TransferFunction::create: warning: " + c.message + "\n")
                << c.uri;
        }
        if (c.sameAs.empty()) continue;
        testing::internal::CaptureStderr();
        std::unique_ptr<TransferFunction> clean(
            TransferFunction::create(c.sameAs, d.input.get(), d.output.get(), URICheck::strict));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.sameAs;
        EXPECT_EQ(lenient->getURI(true), clean->getURI(true)) << c.uri;
    }
}

// The problems the functions report themselves keep their own lines in lenient mode; strict
// names them in its own words.
TEST(URICheckTest, ProblemsTheFunctionsReportThemselves) {
    const struct {
        std::string uri;
        std::string strictMessage;
        std::string lenientError;  // the whole standard error stream
    } cases[] = {
        {"sigmoid:?gmin=7&gmax=6", "sigmoid: gmin 7 is above gmax 6",
         "Error Gmin > Gmax !!!!\n"},
        {"sigmoid:?v1=0.3&v2=0.2", "sigmoid: v1 0.3 is above v2 0.2", "Error V1 > V2 !!!!\n"},
        {"xorg:?server=1.20", "xorg: key 'server' = '1.20' is not one of 1.21",
         "XorgFunction: unknown server \"1.20\", using the older server's routines\n"},
    };
    for (const auto& c : cases) {
        Devices d;
        EXPECT_EQ(refusal([&] {
                      delete TransferFunction::create(c.uri, d.input.get(), d.output.get(),
                                                      URICheck::strict);
                  }),
                  c.strictMessage);
        testing::internal::CaptureStderr();
        delete TransferFunction::create(c.uri, d.input.get(), d.output.get());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.lenientError) << c.uri;
    }

    // subpixel without its inner function: lenient gives the factory's old refusal.
    Devices d;
    EXPECT_EQ(refusal([&] {
                  delete TransferFunction::create("subpixel:?cardinality=10", d.input.get(),
                                                  d.output.get(), URICheck::strict);
              }),
              "subpixel: missing required key 'transFunc' (the inner function, percent-encoded)");
    testing::internal::CaptureStderr();
    try {
        delete TransferFunction::create("subpixel:?cardinality=10", d.input.get(),
                                        d.output.get());
        ADD_FAILURE() << "a subpixel without transFunc was made";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Unsupported function: ", 0), 0u)
            << error.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(URICheckTest, DeviceAndDisplayURIsWithProblems) {
    const struct {
        bool display;
        std::string uri;
        std::string message;
        std::string sameAs;
    } cases[] = {
        {false, "dummy:?cpu=800", "dummy: unknown key 'cpu' (did you mean 'cpi'?)", "dummy:"},
        {false, "dummy:?hz=fast", "dummy: key 'hz' = 'fast' is not an int (decimal, 0x "
                                  "hexadecimal or 0 octal)",
         "dummy:?hz=0"},
        {false, "dummy:?dpi=800", "", "dummy:?cpi=800"},
        {true, "dummy:?ppi=abc", "dummy: key 'ppi' = 'abc' is not a double", "dummy:"},
        {true, "dummy:?bw=1920&bh=1080&with=300",
         "dummy: unknown key 'with' (known: ppi, dpi, bx, by, bw, bh, w, h, hz)",
         "dummy:?bw=1920&bh=1080"},
        {true, "dummy:?ppi=110&debugLevel=1", "", "dummy:?ppi=110"},
    };
    for (const auto& c : cases) {
        const std::string factory = c.display ? "DisplayDevice::create" : "ZevozozuDevice::create";
        const auto make = [&](const std::string& uri, URICheck check) -> URI {
            if (c.display) return std::unique_ptr<DisplayDevice>(
                                      DisplayDevice::create(uri, check))->getURI(true);
            return std::unique_ptr<ZevozozuDevice>(ZevozozuDevice::create(uri, check))
                ->getURI(true);
        };
        EXPECT_EQ(refusal([&] { make(c.uri, URICheck::strict); }), c.message) << c.uri;
        testing::internal::CaptureStderr();
        const URI lenient = make(c.uri, URICheck::lenient);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.message.empty() ? "" : factory + ": warning: " + c.message + "\n")
            << c.uri;
        EXPECT_EQ(lenient, make(c.sameAs, URICheck::strict)) << c.uri;
    }
    // The overloads without a URICheck are the lenient ones.
    testing::internal::CaptureStderr();
    delete ZevozozuDevice::create("dummy:?cpu=1");
    delete DisplayDevice::create(std::string("dummy:?pi=1"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZevozozuDevice::create: warning: dummy: unknown key 'cpu' (did you mean 'cpi'?)\n"
              "DisplayDevice::create: warning: dummy: unknown key 'pi' (did you mean 'ppi'?)\n");
}

// Set-ups that can only give nonsense: strict refuses them when the function is made, naming
// the object and the value; lenient makes the function as before, without a word.
TEST(URICheckTest, StrictRefusesDevicesAndDisplaysWithoutAResolution) {
    const struct {
        const char* device;
        const char* display;
        std::string message;
    } cases[] = {
        {"dummy:?cpi=800&hz=125", "dummy:",
         "display 'dummy:?hz=0': resolution NaN ppi is not finite and above 0 (set ppi, or bw, "
         "bh, w and h)"},
        {"dummy:?cpi=800&hz=125", "dummy:?ppi=-3",
         "display 'dummy:?hz=0': resolution NaN ppi is not finite and above 0 (set ppi, or bw, "
         "bh, w and h)"},
        {"dummy:?cpi=0", "dummy:?ppi=110",
         "device 'dummy:?cpi=0': resolution 0 cpi is not finite and above 0 (set cpi)"},
        {"dummy:?hz=0", "dummy:?ppi=110",
         "device 'dummy:?hz=0': report rate 0 Hz is not finite and above 0 (set hz)"},
        {"dummy:?cpi=800&hz=125", "dummy:?bw=1920&bh=1080&w=500&h=280", ""},
    };
    for (const auto& c : cases) {
        std::unique_ptr<ZevozozuDevice> input(ZevozozuDevice::create(c.device));
        std::unique_ptr<DisplayDevice> output(DisplayDevice::create(c.display));
        for (const char* function : {"sigmoid:", "constant:?cdgain=2"}) {
            EXPECT_EQ(refusal([&] {
                          delete TransferFunction::create(function, input.get(), output.get(),
                                                          URICheck::strict);
                      }),
                      c.message)
                << c.device << " " << c.display;
            testing::internal::CaptureStderr();
            delete TransferFunction::create(function, input.get(), output.get());
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        }
    }
}

TEST(URICheckTest, StrictRefusesInterpolationsWithoutAUsableTable) {
    Devices d;
    const std::string aliases = std::string(TRAVIK_TEST_FIXTURES) + "/interpolation/aliases";
    const struct {
        std::string uri;
        std::string message;
    } cases[] = {
        {"interp:/nonexistent",
         "interp: no usable table in '/nonexistent': cannot read /nonexistent/config.dict"},
        // An inner function and a chain line are checked once made too.
        {subpixelOf("interp:/nonexistent"),
         "interp: no usable table in '/nonexistent': cannot read /nonexistent/config.dict"},
        {"composition:" + fixture("chain_missing_table.txt"),
         "interp: no usable table in '/nonexistent': cannot read /nonexistent/config.dict"},
        {"interp:" + aliases + "?f=bogus",
         "interp: no usable table in '" + aliases + "': no table 'bogus' (cannot read " +
             aliases + "/bogus.dat)"},
        {"windows:?slider=2", ""},
        {"osx:?setting=1.5", ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(refusal([&] {
                      delete TransferFunction::create(c.uri, d.input.get(), d.output.get(),
                                                      URICheck::strict);
                  }),
                  c.message)
            << c.uri;
        // Lenient: the function is made, with its own lines about the files.
        std::unique_ptr<TransferFunction> lenient(
            TransferFunction::create(c.uri, d.input.get(), d.output.get()));
        testing::internal::GetCapturedStderr();
        EXPECT_NE(lenient, nullptr);
    }
}
