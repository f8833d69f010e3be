/*
 * Parses a tool's arguments against its manual, stores the values by long option name, and turns
 * URI texts into library objects. The same manual, with --help and --version appended by the
 * constructor, also gives the help text and the roff page. parse must run before the values are
 * asked for; number and integer convert and check a value only when it is requested. Usage errors
 * all end in fail, which exits the process, so the code after a call to it relies on not being
 * reached.
 */
#include "ToolCommandLine.h"

#include "ToolManualPage.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "travik/travik.h"

namespace travik {

namespace {

// Manual pages indent section bodies by 7 columns and option descriptions by 14.
const char* const kBodyIndent = "       ";
const char* const kOptionIndent = "              ";

// Empty lines get no indent, so the output has no trailing blanks there. The last line ends with a
// newline whether or not the text does.
void writeIndented(std::ostream& out, const std::string& text, const char* indent) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) out << "\n";
        else out << indent << line << "\n";
    }
}

// Letter 'o', name "output" and value name "FILE" give "-o, --output FILE"; without a letter the
// form starts at the two dashes.
std::string optionForm(const ToolCommandLine::Option& option) {
    std::string form;
    if (option.letter) form += std::string("-") + option.letter + ", ";
    form += "--" + option.name;
    if (!option.valueName.empty()) form += " " + option.valueName;
    return form;
}

// Every tool has these; --man (not in the manual) prints the manual page's roff source.
const ToolCommandLine::Option kHelpOption{"help", 'h', "", "Print this manual and exit."};
const ToolCommandLine::Option kVersionOption{"version", 0, "",
                                             "Print the program's version and exit."};
const char* const kManOption = "--man";

const char* const kExitStatus =
    "0  success\n"
    "1  a failure while running (a file that cannot be written, ...)\n"
    "2  a usage error: an unknown option, a bad value, a bad or unsupported URI";

}  // namespace

// Being ordinary entries, these two are found by the same lookups as the tool's own options and
// come last in the OPTIONS section.
ToolCommandLine::ToolCommandLine(Manual description) : manual(std::move(description)) {
    manual.options.push_back(kHelpOption);
    manual.options.push_back(kVersionOption);
}

const ToolCommandLine::Option* ToolCommandLine::findLong(const std::string& name) const {
    for (const Option& option : manual.options) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

const ToolCommandLine::Option* ToolCommandLine::findLetter(char letter) const {
    for (const Option& option : manual.options) {
        // Options without a short form hold 0, so a letter of 0 must match nothing.
        if (letter && option.letter == letter) return &option;
    }
    return nullptr;
}

void ToolCommandLine::parse(int argc, char** argv) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is an operand. An operand that starts with a dash, such as "-5", has to
        // follow "--", or it is looked up as an option.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            givenOperands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == kManOption) {
            std::cout << manualPage();
            std::cout.flush();
            std::exit(0);
        }
        const Option* option = nullptr;
        std::string value;
        bool hasValue = false;
        std::string shown;  // the option as the message names it
        if (arg[1] == '-') {
            // Only the first "=" splits, so a value may contain more of them:
            // "--device=dummy:?ppi=110" gives the name "device" and the value "dummy:?ppi=110".
            const std::string::size_type equals = arg.find('=');
            const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos
                                                                               : equals - 2);
            option = findLong(name);
            shown = "--" + name;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                hasValue = true;
            }
        } else {
            option = findLetter(arg[1]);
            shown = arg.substr(0, 2);
            // Everything after the letter is the value, an "=" included: "-ofile" gives "file",
            // but "-o=file" gives "=file".
            if (arg.size() > 2) {
                value = arg.substr(2);
                hasValue = true;
            }
        }
        if (!option) fail("unknown option '" + shown + "' (see " + manual.name + " --help)");
        // Acts as soon as it is met: an error in an earlier argument is reported instead, while
        // later arguments are not looked at.
        if (option->name == kHelpOption.name || option->name == kVersionOption.name) {
            std::cout << (option->name == kHelpOption.name ? manualText() : versionText() + "\n");
            std::cout.flush();
            std::exit(0);
        }
        if (option->valueName.empty()) {
            // This also rules out grouped flags: in "-ab" the "b" counts as a value for "-a".
            if (hasValue) fail("option " + shown + " takes no value");
        } else if (!hasValue) {
            if (i + 1 >= argc) fail("option " + shown + " needs a " + option->valueName);
            // The next argument is taken whatever it looks like, so "-5", or even "--", can be a
            // value.
            value = argv[++i];
        }
        // The lookup creates the entry, which is what isSet tests; a flag stores an empty string
        // there. As a value follows at once, no stored list stays empty, and text, number and
        // integer can take its last element.
        std::vector<std::string>& given = values[option->name];
        if (!option->repeats) given.clear();  // the last one wins
        given.push_back(value);
    }
    if (manual.operandName.empty() && !givenOperands.empty()) {
        fail("unexpected argument '" + givenOperands.front() + "' (see " + manual.name +
             " --help)");
    }
    if (givenOperands.size() < manual.minOperands) {
        fail("missing " + manual.operandName + " (see " + manual.name + " --help)");
    }
}

bool ToolCommandLine::isSet(const std::string& name) const { return values.count(name) != 0; }

std::string ToolCommandLine::text(const std::string& name, const std::string& fallback) const {
    auto found = values.find(name);
    return found == values.end() ? fallback : found->second.back();
}

std::vector<std::string> ToolCommandLine::texts(const std::string& name) const {
    auto found = values.find(name);
    return found == values.end() ? std::vector<std::string>() : found->second;
}

double ToolCommandLine::number(const std::string& name, double fallback, double minimum,
                               double maximum) const {
    auto found = values.find(name);
    // The fallback is returned as it is, without the range check.
    if (found == values.end()) return fallback;
    const std::string& given = found->second.back();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(given.c_str(), &end);
    // The end pointer must reach the end of the text, so "12ms" is refused at the "m". The empty
    // text needs its own test, since its end is reached with nothing read. "inf" and "nan" do
    // convert, and a NaN would pass both range comparisons below, hence the test for a finite
    // value.
    if (given.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
        fail("--" + name + " '" + given + "': not a number");
    }
    if (value < minimum || value > maximum) {
        // A stream writes a bound of 0.5 as "0.5", where std::to_string would give "0.500000".
        std::ostringstream range;
        range << "--" + name + " '" << given << "': out of range (" << minimum << " to "
              << maximum << ")";
        fail(range.str());
    }
    return value;
}

long ToolCommandLine::integer(const std::string& name, long fallback, long minimum,
                              long maximum) const {
    auto found = values.find(name);
    if (found == values.end()) return fallback;
    const std::string& given = found->second.back();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(given.c_str(), &end, 10);
    // Base 10 throughout: "010" is ten, while "0x10" stops at the "x" and "1e3" at the "e", and
    // both are refused.
    if (given.empty() || *end != '\0' || errno == ERANGE) {
        fail("--" + name + " '" + given + "': not a whole number");
    }
    if (value < minimum || value > maximum) {
        fail("--" + name + " '" + given + "': out of range (" + std::to_string(minimum) +
             " to " + std::to_string(maximum) + ")");
    }
    return value;
}

void ToolCommandLine::fail(const std::string& problem) const {
    std::cerr << manual.name << ": " << problem << std::endl;
    // std::exit does not unwind the stack, so destructors of the callers' local objects do not
    // run.
    std::exit(2);
}

void ToolCommandLine::checkURI(const std::string& where, const std::string& text) const {
    if (text.empty()) return;
    // The colon must exist and not come first. In "dummy:?ppi=110" it is at index 5, so the
    // characters 0 to 4 are checked as the scheme and the rest is left to the factories.
    const std::string::size_type colon = text.find(':');
    bool valid = colon != std::string::npos && colon > 0 &&
                 std::isalpha(static_cast<unsigned char>(text[0]));
    for (std::string::size_type i = 0; valid && i < colon; ++i) {
        // The character functions are undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        valid = std::isalnum(c) || c == '+' || c == '-' || c == '.';
    }
    if (!valid) fail(where + " '" + text + "': not a URI (expected scheme:?key=value&...)");
}

// The form is checked first, so that a text without a scheme gets the message with the expected
// form rather than the factory's. An exception from the factory becomes a usage error; as fail
// does not return, nothing has to follow the handler. makeDisplay and makeFunction work the same
// way.
std::unique_ptr<ZevozozuDevice> ToolCommandLine::makeDevice(const std::string& where,
                                                            const std::string& text) const {
    checkURI(where, text);
    try {
        return std::unique_ptr<ZevozozuDevice>(ZevozozuDevice::create(text, URICheck::strict));
    } catch (const std::exception& error) {
        fail(where + " '" + text + "': " + error.what());
    }
}

std::unique_ptr<DisplayDevice> ToolCommandLine::makeDisplay(const std::string& where,
                                                            const std::string& text) const {
    checkURI(where, text);
    try {
        return std::unique_ptr<DisplayDevice>(DisplayDevice::create(text, URICheck::strict));
    } catch (const std::exception& error) {
        fail(where + " '" + text + "': " + error.what());
    }
}

std::unique_ptr<TransferFunction> ToolCommandLine::makeFunction(const std::string& where,
                                                                const std::string& text,
                                                                ZevozozuDevice* input,
                                                                DisplayDevice* output) const {
    checkURI(where, text);
    try {
        return std::unique_ptr<TransferFunction>(TransferFunction::create(text, input, output, URICheck::strict));
    } catch (const std::exception& error) {
        fail(where + " '" + text + "': " + error.what());
    }
}

std::unique_ptr<DisplayDevice> ToolCommandLine::makeDisplayOrDummy(const std::string& where,
                                                                   const std::string& text,
                                                                   const std::string& fallbackText,
                                                                   bool* usedFallback) const {
    checkURI(where, text);
    if (usedFallback) *usedFallback = false;
    // Only "any" may fall back: a display asked for by its own scheme ends the program when it
    // cannot be made.
    if (URI(text).scheme != "any") return makeDisplay(where, text);
    try {
        return std::unique_ptr<DisplayDevice>(DisplayDevice::create(text, URICheck::strict));
    } catch (const std::invalid_argument& error) {
        // A problem of the text itself, not a missing X server: no fallback hides it.
        fail(where + " '" + text + "': " + error.what());
    } catch (const std::exception& error) {
        std::cerr << manual.name << ": note: no display for '" << text << "' (" << error.what()
                  << "); using '" << fallbackText << "' instead" << std::endl;
    }
    if (usedFallback) *usedFallback = true;
    // The fallback goes through the strict path as well, so a bad fallback text is a usage error
    // and not a null result.
    return makeDisplay(where, fallbackText);
}

// Each block ends with a blank line except the last, and the tool's further sections stand between
// OPTIONS and EXIT STATUS.
std::string ToolCommandLine::manualText() const {
    std::ostringstream out;
    out << "NAME\n" << kBodyIndent << manual.name << " - " << manual.summary << "\n\n";
    out << "SYNOPSIS\n" << kBodyIndent << manual.name << " " << manual.synopsis << "\n\n";
    out << "DESCRIPTION\n";
    writeIndented(out, manual.description, kBodyIndent);
    out << "\nOPTIONS\n";
    for (const Option& option : manual.options) {
        out << kBodyIndent << optionForm(option) << "\n";
        writeIndented(out, option.description, kOptionIndent);
        out << "\n";
    }
    for (const auto& section : manual.sections) {
        out << section.first << "\n";
        writeIndented(out, section.second, kBodyIndent);
        out << "\n";
    }
    out << "EXIT STATUS\n";
    writeIndented(out, kExitStatus, kBodyIndent);
    return out.str();
}

std::string ToolCommandLine::manualPage() const {
    // Takes the same manual and exit status text as manualText, so a change to either reaches both
    // outputs.
    return roffManualPage(manual, kExitStatus, DARARUDUV_VERSION);
}

std::string ToolCommandLine::versionText() const {
    return manual.name + " (dararuduv) " + DARARUDUV_VERSION;
}

}  // namespace travik
