// ToolCommandLine: the command line of every dararuduv tool -- its manual (--help), its options,
// its operands, and the URIs they carry.
//
// Every tool describes itself once, as a Manual; the same description drives the parsing and
// the man-style text of --help, so the two never disagree. Usage errors (an unknown option, a
// missing or malformed value, a text that is not a URI, a URI that the library's factories
// refuse) are reported the same way by every tool: one line on the standard error stream,
//     dararuduv-plot: --device 'dummy': not a URI (expected scheme:?key=value&...)
// and exit status 2. --help (or -h) prints the manual on the standard output, --version the
// program's name and the project's version, and both exit with 0. The hidden --man prints the
// manual as a roff manual page (section 1), from which the build makes the installed page.
//
// Accepted forms: --name VALUE, --name=VALUE, -x VALUE, -xVALUE (for options with a letter),
// flags without a value, and "--" to end the options. Options and operands may be mixed; a
// repeated option keeps its last value, unless it is declared as one that repeats: then
// texts() gives every value in order.
//
// Used by the main thread of a tool only.

#ifndef TRAVIK_TOOLS_TOOLCOMMANDLINE_H
#define TRAVIK_TOOLS_TOOLCOMMANDLINE_H

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace travik {

// The display of the tools when none is given and no X display can be opened (or, for the
// offline tools, always): a fixed one, so that the same command gives the same pixels on every
// machine.
constexpr const char* kToolDummyDisplay = "dummy:?ppi=110&bw=1920&bh=1080&hz=60";

class ZevozozuDevice;
class DisplayDevice;
class TransferFunction;

class ToolCommandLine {
public:
    struct Option {
        std::string name;         // long name without the dashes: "device"
        char letter;              // short form ('o' for -o), 0 for none
        std::string valueName;    // "URI", "FILE", "SECONDS"; empty for a flag
        std::string description;  // help text, lines separated by "\n"
        bool repeats = false;     // may be given several times (texts), else the last wins
    };

    // What --help prints, in the sections of a manual page.
    struct Manual {
        std::string name;          // the program: "dararuduv-plot"
        std::string summary;       // the NAME line after the dash
        std::string synopsis;      // after the program name: "[OPTION]... FUNCTION-URI..."
        std::string description;   // paragraphs (lines separated by "\n")
        std::vector<Option> options;  // --help is added to these
        std::string operandName;   // "FUNCTION-URI"; empty: the tool takes no operand
        std::size_t minOperands;   // fewer is a usage error
        // Further sections, as (title, text) pairs, such as ENVIRONMENT and EXAMPLES; EXIT
        // STATUS is added after them.
        std::vector<std::pair<std::string, std::string>> sections;
    };

    explicit ToolCommandLine(Manual manual);

    // Reads argv[1 .. argc-1]. --help, -h, --version and --man print and exit with status 0; a
    // usage error exits with status 2 after one line on stderr.
    void parse(int argc, char** argv);

    // Whether the option (long name) was given.
    bool isSet(const std::string& name) const;
    // Its value (the last one given), or fallback when it was not given.
    std::string text(const std::string& name, const std::string& fallback) const;
    // Every value of an option that repeats, in the order given; empty when not given.
    std::vector<std::string> texts(const std::string& name) const;
    // Its value read as a number in [minimum, maximum] (the whole text must be a number), or
    // fallback when it was not given. Anything else is a usage error.
    double number(const std::string& name, double fallback, double minimum, double maximum) const;
    // The same for whole numbers.
    long integer(const std::string& name, long fallback, long minimum, long maximum) const;
    // The operands, in order.
    const std::vector<std::string>& operands() const { return givenOperands; }

    // Usage error: "<program>: <problem>" on stderr, exit status 2.
    [[noreturn]] void fail(const std::string& problem) const;

    // Checks that text names a URI, "scheme:..." with a scheme of letters, digits, "+", "-"
    // and "." that starts with a letter; where names the text in the message ("--device",
    // "FUNCTION-URI"). The empty text passes: the factories replace it by the environment's
    // default. Anything else is a usage error.
    void checkURI(const std::string& where, const std::string& text) const;
    // The library's objects for URI texts (after checkURI), made in the factories' strict mode
    // (travik/foundation/URICheck.h); a factory's refusal (an unsupported scheme, an unknown
    // key, a value that does not read or is out of range, a display that cannot be opened, an
    // unreadable chain file; for a function also a device or display without a finite
    // positive resolution or rate, an "interp:" directory without a usable table) is a usage
    // error that quotes the factory's message. The caller owns the result; a function must not outlive
    // the devices it was made with.
    std::unique_ptr<ZevozozuDevice> makeDevice(const std::string& where,
                                               const std::string& text) const;
    std::unique_ptr<DisplayDevice> makeDisplay(const std::string& where,
                                               const std::string& text) const;
    std::unique_ptr<TransferFunction> makeFunction(const std::string& where,
                                                   const std::string& text,
                                                   ZevozozuDevice* input,
                                                   DisplayDevice* output) const;

    // The display for text; when text is an "any" URI and no display can be opened (no X
    // server), a dummy display made from fallbackText instead, after a note on stderr that
    // says so. *usedFallback tells which (may be null).
    std::unique_ptr<DisplayDevice> makeDisplayOrDummy(const std::string& where,
                                                      const std::string& text,
                                                      const std::string& fallbackText,
                                                      bool* usedFallback) const;

    // The manual page as --help prints it, and as the roff source that --man prints.
    std::string manualText() const;
    std::string manualPage() const;
    // "<program> (dararuduv) <version>", as --version prints it.
    std::string versionText() const;
    // The program's name, for messages.
    const std::string& program() const { return manual.name; }

private:
    const Option* findLong(const std::string& name) const;
    const Option* findLetter(char letter) const;

    Manual manual;
    std::map<std::string, std::vector<std::string>> values;  // by long name; "" for a flag
    std::vector<std::string> givenOperands;
};

}  // namespace travik

#endif
