// The command lines of the tools, run from the build tree: the manual of --help (and -h),
// --version, the manual page of --man that the build installs, options that repeat, and the
// one-line error with exit status 2 for every kind of bad option, value and URI.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolProcess.h"

namespace travik {
namespace test {
namespace {

// The help, version and manual page tests loop over this list, so a tool added here must meet all
// of them, including a page in the build tree.
const char* const kTools[] = {"dararuduv-list", "dararuduv-monitor", "dararuduv-plot",
                              "dararuduv-demo", "dararuduv-replay",
                              "dararuduv-record"};

TEST(ToolUsageTest, HelpPrintsTheManualOfEachTool) {
    for (const char* tool : kTools) {
        const ToolResult result = ToolProcess::run({toolPath(tool), "--help"});
        EXPECT_EQ(result.status, 0) << tool << "\n" << result.err;
        EXPECT_EQ(result.err, "") << tool;
        // The sections of a manual page, in order.
        std::string::size_type previous = 0;
        // The loop variable is a std::string, not a const char*, so that == below compares text
        // and + joins it.
        for (const std::string section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS",
                                          "EXIT STATUS"}) {
            // NAME may be the very first text of the output, so it is searched without a line feed
            // before it. The other headings must fill a whole line, which keeps the same word
            // inside a sentence from matching.
            const std::string::size_type found =
                section == "NAME" ? result.out.find("NAME\n") : result.out.find("\n" + section + "\n");
            EXPECT_NE(found, std::string::npos) << tool << " lacks " << section;
            EXPECT_GE(found, previous) << tool << ": " << section << " out of order";
            // A missing section leaves previous alone. npos is the largest value, so storing it
            // would make every later section look out of order: with NAME at 0 and SYNOPSIS
            // missing, DESCRIPTION is still compared with 0.
            previous = found == std::string::npos ? previous : found;
        }
        EXPECT_NE(result.out.find(std::string(tool) + " - "), std::string::npos) << tool;
        EXPECT_NE(result.out.find("--help"), std::string::npos) << tool;
    }
}

// Both spellings of the help option must print the same bytes, and the version must be a single
// exact line built from the tool's name and the project version that the build passes in.
TEST(ToolUsageTest, ShortHelpAndVersionOnEachTool) {
    for (const char* tool : kTools) {
        const ToolResult longHelp = ToolProcess::run({toolPath(tool), "--help"});
        const ToolResult shortHelp = ToolProcess::run({toolPath(tool), "-h"});
        EXPECT_EQ(shortHelp.status, 0) << tool << "\n" << shortHelp.err;
        EXPECT_EQ(shortHelp.out, longHelp.out) << tool;
        EXPECT_NE(longHelp.out.find("-h, --help"), std::string::npos) << tool;
        EXPECT_NE(longHelp.out.find("--version"), std::string::npos) << tool;

        const ToolResult version = ToolProcess::run({toolPath(tool), "--version"});
        EXPECT_EQ(version.status, 0) << tool << "\n" << version.err;
        EXPECT_EQ(version.err, "") << tool;
        EXPECT_EQ(version.out, std::string(tool) + " (dararuduv) " + TRAVIK_PROJECT_VERSION + "\n");
    }
}

TEST(ToolUsageTest, TheBuiltManualPageIsTheToolsManInValidRoff) {
    const std::string groff = TRAVIK_GROFF;
    // An empty path skips the whole test, including the comparison of the built page with --man,
    // which does not need groff itself.
    if (groff.empty()) GTEST_SKIP() << "groff not found (scripts/install-deps installs groff-base)";
    for (const char* tool : kTools) {
        const ToolResult man = ToolProcess::run({toolPath(tool), "--man"});
        ASSERT_EQ(man.status, 0) << tool << "\n" << man.err;
        // The page the build wrote (and the install copies) is this output.
        const std::string page = std::string(TRAVIK_TEST_BUILD_DIR) + "/share/man/man1/" + tool + ".1";
        // fileText gives an empty string for a page that cannot be read, so a page that was not
        // built shows up here as a difference.
        EXPECT_EQ(fileText(page), man.out) << page;
        // groff with every warning on: the page must format without one.
        const ToolResult checked = ToolProcess::run({groff, "-man", "-Tutf8", "-ww", "-z", page});
        EXPECT_EQ(checked.status, 0) << tool;
        EXPECT_EQ(checked.err, "") << tool;
        // Formatted, it holds the sections and options of --help.
        const ToolResult shown = ToolProcess::run({groff, "-man", "-Tutf8", "-P-cbou", page});
        // The -P-cbou in the call above hands options to groff's terminal driver that turn off
        // escape sequences and overstriking. Bold and underlined words thus arrive as plain text
        // and can be searched for.
        const std::string help = ToolProcess::run({toolPath(tool), "--help"}).out;
        for (const std::string& line : linesOf(help)) {
            const bool heading = !line.empty() && line[0] != ' ';
            // rfind with position 0 tests only the start of the line. "       -h, --help" counts
            // as an option, while text indented further is passed over, as groff may break those
            // lines elsewhere.
            const bool option = line.rfind("       -", 0) == 0;
            if (!heading && !option) continue;
            // The indentation is cut off, so the page may indent differently from --help: the line
            // above is looked for as "-h, --help".
            std::string wanted = line.substr(line.find_first_not_of(' '));
            EXPECT_NE(shown.out.find(wanted), std::string::npos)
                << tool << ": the page lacks '" << wanted << "'";
        }
    }
}

TEST(ToolUsageTest, AnOptionThatDoesNotRepeatKeepsItsLastValue) {
    // Both times a number of counts: the sweep ends at the second.
    const ToolResult result = ToolProcess::run({toolPath("dararuduv-plot"), "--csv",
                                                "--max-counts", "9", "--max-counts", "3",
                                                "naive:?cdgain=2"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    // back() on an empty vector is undefined, so the test has to stop here when nothing was
    // printed.
    ASSERT_FALSE(lines.empty());
    // A row begins with its number of counts. If the first value had won, the last row would begin
    // with "9," instead.
    EXPECT_EQ(lines.back().rfind("3,", 0), 0u) << result.out;
}

// One command line with a mistake. Unlike the line of the strict URI test, problem is only a part
// of the message, so a row may quote just the words that matter.
struct BadUsage {
    const char* tool;
    std::vector<std::string> arguments;
    const char* problem;  // what the one line must say
};

// Each row is meant to fail for the one reason it names, so the other arguments are acceptable
// ones. The pairs show where the borders lie: "--bogus=1" is reported without its value, "--wait
// -5" takes -5 as a value and not as an option, and "nan" is refused although strtod would read
// it. "sigmoid" has no colon and is no URI at all, while "bogus:" has the form of one and gets as
// far as the factory.
const BadUsage kBadUsage[] = {
    // Options.
    {"dararuduv-list", {"--bogus"}, "unknown option '--bogus'"},
    {"dararuduv-monitor", {"-x"}, "unknown option '-x'"},
    {"dararuduv-plot", {"--bogus=1", "sigmoid:"}, "unknown option '--bogus'"},
    {"dararuduv-demo", {"--bogus"}, "unknown option '--bogus'"},
    {"dararuduv-list", {"--json=yes"}, "option --json takes no value"},
    {"dararuduv-plot", {"sigmoid:", "--device"}, "option --device needs a URI"},
    {"dararuduv-plot", {"sigmoid:", "-o"}, "option -o needs a FILE"},
    // Values.
    {"dararuduv-list", {"--wait", "soon"}, "--wait 'soon': not a whole number"},
    {"dararuduv-list", {"--wait", "-5"}, "--wait '-5': out of range"},
    {"dararuduv-monitor", {"--duration", "1s"}, "--duration '1s': not a number"},
    {"dararuduv-monitor", {"--count", "0"}, "--count '0': out of range"},
    {"dararuduv-plot", {"--max-counts", "ten", "sigmoid:"}, "--max-counts 'ten': not a whole number"},
    {"dararuduv-demo", {"--duration", "nan"}, "--duration 'nan': not a number"},
    {"dararuduv-record", {"--count", "0"}, "--count '0': out of range"},
    {"dararuduv-record", {"--duration", "-1"}, "--duration '-1': out of range"},
    // Operands.
    {"dararuduv-plot", {}, "missing FUNCTION-URI"},
    {"dararuduv-list", {"input:/dev/input/event5"}, "unexpected argument 'input:/dev/input/event5'"},
    {"dararuduv-monitor", {"sigmoid:"}, "unexpected argument 'sigmoid:'"},
    {"dararuduv-replay", {"--function", "sigmoid:"}, "FILE"},
    {"dararuduv-replay", {TRAVIK_TEST_FIXTURES "/recordings/plain-two-frames.yml"},
     "no --function given"},
    {"dararuduv-replay", {"/nonexistent-dir/r.yml", "--function", "sigmoid:"},
     "replay: /nonexistent-dir/r.yml: cannot open the file"},
    {"dararuduv-replay",
     {TRAVIK_TEST_FIXTURES "/recordings/plain-two-frames.yml", "--function", "sigmoid:",
      "--device-cpi", "0"},
     "--device-cpi '0': out of range"},
    {"dararuduv-record", {"input:/dev/input/event5"}, "unexpected argument 'input:/dev/input/event5'"},
    // Texts that are no URI.
    {"dararuduv-plot", {"sigmoid"}, "FUNCTION-URI 'sigmoid': not a URI"},
    {"dararuduv-plot", {"--device", "dummy", "sigmoid:"}, "--device 'dummy': not a URI"},
    {"dararuduv-plot", {"--display=:0", "sigmoid:"}, "--display ':0': not a URI"},
    {"dararuduv-monitor", {"--function", "2x:"}, "--function '2x:': not a URI"},
    {"dararuduv-demo", {"--display", "dummy"}, "--display 'dummy': not a URI"},
    {"dararuduv-record", {"--device", "event5"}, "--device 'event5': not a URI"},
    {"dararuduv-demo", {"constant?cdgain=2"}, "FUNCTION-URI 'constant?cdgain=2': not a URI"},
    // URIs that the factories refuse, with the factory's own words.
    {"dararuduv-plot", {"bogus:?x=1"}, "FUNCTION-URI 'bogus:?x=1': Unsupported function: bogus:?x=1"},
    {"dararuduv-plot", {"--device", "mouse:", "sigmoid:"},
     "--device 'mouse:': Unsupported zevozozu device: \"mouse:\""},
    {"dararuduv-plot", {"--display", "screen:", "sigmoid:"},
     "--display 'screen:': Unsupported display device: \"screen:\""},
    {"dararuduv-plot", {"composition:no-such-chain.txt"}, "Composition: unable to open file"},
    {"dararuduv-monitor", {"--device", "dummy:", "--display", "dummy:", "--function", "bogus:"},
     "--function 'bogus:': Unsupported function: bogus:"},
    {"dararuduv-monitor", {"--device", "mouse:", "--display", "dummy:"},
     "--device 'mouse:': Unsupported zevozozu device"},
};

TEST(ToolUsageTest, BadUsageIsOneLineNamingTheProblemAndStatus2) {
    for (const BadUsage& bad : kBadUsage) {
        std::vector<std::string> argv = {toolPath(bad.tool)};
        argv.insert(argv.end(), bad.arguments.begin(), bad.arguments.end());
        const ToolResult result = ToolProcess::run(argv);
        // PrintToString shows the arguments as a list, also for the row that has none, so a
        // failure can be traced to its row.
        const std::string what = std::string(bad.tool) + " " + ::testing::PrintToString(bad.arguments);
        EXPECT_EQ(result.status, 2) << what << "\n" << result.err;
        EXPECT_EQ(result.out, "") << what;
        const std::vector<std::string> lines = linesOf(result.err);
        // An assertion, because lines[0] is read next. When it fails, the rows after this one are
        // not run.
        ASSERT_EQ(lines.size(), 1u) << what << "\n" << result.err;
        // The line must begin with the tool's own name; the problem may stand anywhere after it.
        EXPECT_EQ(lines[0].rfind(std::string(bad.tool) + ": ", 0), 0u) << what << "\n" << lines[0];
        EXPECT_NE(lines[0].find(bad.problem), std::string::npos) << what << "\n" << lines[0];
    }
}

// With the variables for both display systems emptied, the monitor must still succeed: it notes
// the reason on standard error and goes on with a dummy display. The duration of 0 keeps the run
// short.
TEST(ToolUsageTest, WithoutAnXServerTheMonitorSaysItUsesADummyDisplay) {
    const ToolResult result = ToolProcess::run(
        {toolPath("dararuduv-monitor"), "--device", "dummy:", "--duration", "0"},
        {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="});
    EXPECT_EQ(result.status, 0) << result.err;
    // The reason depends on the build: with X11 and Wayland both attempts, with one of them
    // that one's error, with neither the factory's.
    const std::string reasons[] = {
        "(DisplayDevice: no display for \"any:\": X11: xorgDisplayDevice: can't open display; "
        "Wayland: WAYLAND_DISPLAY is not set)",
        "(xorgDisplayDevice: can't open display)",
        "(waylandDisplayDevice: cannot connect to wayland display 'wayland-0': XDG_RUNTIME_DIR "
        "is not set)",
        "(Unsupported display device: \"any:\")"};
    // The first text stays in place when none matches, so the check below then fails and prints
    // the real output. The opening bracket keeps the candidates apart: the X11 message also occurs
    // inside the combined text, but there it follows "X11: " and not a bracket.
    std::string reason = reasons[0];
    for (const std::string& candidate : reasons) {
        if (result.err.find(candidate) != std::string::npos) reason = candidate;
    }
    // The reason was taken from the output itself, so this is the real check: it must stand
    // between the note about 'any:' and the display used instead.
    EXPECT_NE(result.err.find("dararuduv-monitor: note: no display for 'any:' " + reason +
                              "; using 'dummy:?ppi=110&bw=1920&bh=1080&hz=60' instead"),
              std::string::npos)
        << result.err;
    // The command line names no function, yet the output must start with sigmoid: as number 1, so
    // this also fixes the monitor's default.
    EXPECT_EQ(result.out.find("[1] sigmoid:\n"), 0u) << result.out;
}

}  // namespace
}  // namespace test
}  // namespace travik
