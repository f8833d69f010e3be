// The tools make every URI in the library's strict mode: a typo, an unusable value or a set-up
// that can only give nonsense ends with exit status 2 and one line that names it; a URI whose
// function would set the X server is refused by the plot, and by the monitor without
// --apply-system (the server is never needed for that: the refusal comes first).
// --list-schemes prints the library's scheme tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolProcess.h"
#include "travik/foundation/SchemeInfo.h"
#include "travik/functions/FunctionSchemes.h"
#include "travik/input/DeviceSchemes.h"
#include "travik/output/DisplaySchemes.h"

namespace travik {
namespace test {
namespace {

// One command line that must be refused. The path of the tool is not among the arguments; the test
// puts it in front.
struct Refused {
    const char* tool;
    std::vector<std::string> arguments;
    const char* line;  // the whole standard error stream
};

// Each expected text is compared whole, so a change of wording in a tool or in the library has to
// be made here too. It names the tool, then where the URI stood (FUNCTION-URI for an operand, else
// the option), the URI itself and the problem. Where a device or display parses but has no usable
// resolution, the function's URI is the one named and the device or display is quoted inside the
// message.
const Refused kRefused[] = {
    {"dararuduv-plot", {"sigmoid:?gmn=1"},
     "dararuduv-plot: FUNCTION-URI 'sigmoid:?gmn=1': sigmoid: unknown key 'gmn' (did you mean "
     "'gmin'?)\n"},
    {"dararuduv-plot", {"sigmoid:", "constant:?cdgain=2&nosubpix=yes"},
     "dararuduv-plot: FUNCTION-URI 'constant:?cdgain=2&nosubpix=yes': constant: key 'nosubpix' "
     "= 'yes' is not a bool (true, false, an empty value or an integer)\n"},
    {"dararuduv-plot", {"xorg:bogus"},
     "dararuduv-plot: FUNCTION-URI 'xorg:bogus': xorg: unknown name 'bogus' (known: noop, "
     "lightweight, none, classic, devicespecific, polynomial, smoothlinear, simple, power, "
     "linear, smoothlimited)\n"},
    {"dararuduv-plot", {"windows:?slider=9"},
     "dararuduv-plot: FUNCTION-URI 'windows:?slider=9': windows: key 'slider' = '9' is outside "
     "-5 ... 5\n"},
    {"dararuduv-plot", {"--device", "dummy:?cpi=0", "sigmoid:"},
     "dararuduv-plot: FUNCTION-URI 'sigmoid:': device 'dummy:?cpi=0': resolution 0 cpi is not "
     "finite and above 0 (set cpi)\n"},
    {"dararuduv-plot", {"--display", "dummy:", "constant:"},
     "dararuduv-plot: FUNCTION-URI 'constant:': display 'dummy:?hz=0': resolution NaN ppi is "
     "not finite and above 0 (set ppi, or bw, bh, w and h)\n"},
    {"dararuduv-plot", {"--display", "dummy:?ppi=abc", "constant:"},
     "dararuduv-plot: --display 'dummy:?ppi=abc': dummy: key 'ppi' = 'abc' is not a double\n"},
    {"dararuduv-plot", {"system:?num=9&thr=1"},
     "dararuduv-plot: FUNCTION-URI 'system:?num=9&thr=1': 'system:?num=9&thr=1' would set the X "
     "server's pointer acceleration, and the setting would outlive the plot; a plot only reads "
     "the server (plot 'system:', or 'xorg:' with the keys)\n"},
    {"dararuduv-monitor", {"--display", "dummy:?ppi=110", "--device", "dummy:?hz=fast"},
     "dararuduv-monitor: --device 'dummy:?hz=fast': dummy: key 'hz' = 'fast' is not an int "
     "(decimal, 0x hexadecimal or 0 octal)\n"},
    {"dararuduv-record", {"--device", "dummy:?hz=fast"},
     "dararuduv-record: --device 'dummy:?hz=fast': dummy: key 'hz' = 'fast' is not an int "
     "(decimal, 0x hexadecimal or 0 octal)\n"},
    {"dararuduv-monitor", {"--device", "dummy:", "--display", "dummy:?ppi=110", "--function",
                           "subpixel:?cardinality=10"},
     "dararuduv-monitor: --function 'subpixel:?cardinality=10': subpixel: missing required key "
     "'transFunc' (the inner function, percent-encoded)\n"},
    {"dararuduv-monitor", {"--device", "dummy:", "--function", "system:?den=3"},
     "dararuduv-monitor: --function 'system:?den=3': 'system:?den=3' would set the X server's "
     "pointer acceleration, which outlives the monitor; add --apply-system to allow it\n"},
};

// Runs each row with an empty DISPLAY in place of the inherited one, so the result does not hang
// on the desktop of whoever runs the test. Standard output must stay empty, which shows that the
// tool stopped before printing results.
TEST(ToolStrictURITest, ProblemsInURIsEndWithExitStatusTwo) {
    for (const Refused& c : kRefused) {
        std::vector<std::string> argv = {toolPath(c.tool)};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // The "interp:" line of the lenient library is not among the monitor's output: the
        // refusal comes before anything is opened.
        const ToolResult result = ToolProcess::run(argv, {"DISPLAY="});
        // The failure text uses the last argument, so a row needs at least one.
        EXPECT_EQ(result.status, 2) << c.tool << " " << c.arguments.back() << "\n" << result.err;
        EXPECT_EQ(result.err, c.line) << c.tool;
        EXPECT_EQ(result.out, "") << c.tool;
    }
}

TEST(ToolStrictURITest, InterpolationWithoutATableIsRefused) {
    const ToolResult result = ToolProcess::run({toolPath("dararuduv-plot"), "interp:/nonexistent"});
    EXPECT_EQ(result.status, 2) << result.err;
    // Searches for the message instead of comparing the whole stream, so other lines may stand
    // around it. The line feed at its end still fixes where the message stops.
    EXPECT_NE(result.err.find("dararuduv-plot: FUNCTION-URI 'interp:/nonexistent': interp: no "
                              "usable table in '/nonexistent': cannot read "
                              "/nonexistent/config.dict\n"),
              std::string::npos)
        << result.err;
}

// Checks that a listing holds every scheme and key of one table. It returns void because ASSERT_NE
// needs that; a failed assertion leaves only this function, and the caller goes on with its next
// table.
void expectListed(const std::string& listing, const std::vector<SchemeInfo>& schemes) {
    for (const SchemeInfo& scheme : schemes) {
        // The line feed and two spaces tie the match to the start of a scheme's line; keys are
        // indented by four. If the scheme is missing, at is npos, the search for its first key
        // fails as well, and the assertion ends the check.
        const std::string::size_type at = listing.find("\n  " + scheme.form + "  " + scheme.meaning);
        EXPECT_NE(at, std::string::npos) << scheme.form;
        for (const KeyInfo& key : scheme.keys) {
            // Each key's line: name, type, range, default and meaning, in this order.
            const std::string::size_type line = listing.find("\n    " + key.name, at);
            ASSERT_NE(line, std::string::npos) << scheme.name << " " << key.name;
            const std::string text =
                listing.substr(line + 1, listing.find('\n', line + 1) - line - 1);
            // Each part is searched from where the one before it was found, which enforces the
            // order. A missing part leaves position at npos, so the parts after it are reported
            // too. An empty range is expected as "-", and an empty default matches at once.
            std::string::size_type position = 0;
            for (const std::string& part : {std::string(keyTypeName(key.type)),
                                            key.range.empty() ? std::string("-") : key.range,
                                            key.defaultValue, key.meaning}) {
                position = text.find(part, position);
                EXPECT_NE(position, std::string::npos) << text << " lacks " << part;
            }
        }
    }
}

// The expected tables come from the library itself, so a scheme or key added there is looked for
// in both tools without a change to this test.
TEST(ToolStrictURITest, ListSchemesPrintsTheLibrarysTables) {
    for (const char* tool : {"dararuduv-plot", "dararuduv-monitor"}) {
        const ToolResult result = ToolProcess::run({toolPath(tool), "--list-schemes"});
        EXPECT_EQ(result.status, 0) << tool << "\n" << result.err;
        EXPECT_EQ(result.err, "") << tool;
        expectListed(result.out, zevozozuDeviceSchemes());
        expectListed(result.out, displayDeviceSchemes());
        expectListed(result.out, functionSchemes());
    }
}

}  // namespace
}  // namespace test
}  // namespace travik
