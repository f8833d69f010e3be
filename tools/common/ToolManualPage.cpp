/*
 * Builds the roff source of a manual page in memory from a tool's Manual, its exit status text and
 * a version. The fixed sections come in a set order, with the tool's own sections between OPTIONS
 * and EXIT STATUS. Descriptions go through a filling writer; section bodies go through one that
 * chooses tagged or verbatim layout from their indentation. Both writers split the text first and
 * escape line by line, because roff recognises a request only at the start of a line.
 */
#include "ToolManualPage.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace travik {

namespace {

// A final line break adds no empty line, and an empty text gives no lines; blank lines in between
// are kept as empty strings.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

bool indented(const std::string& line) {
    return !line.empty() && std::isspace(static_cast<unsigned char>(line[0]));
}

std::string trimmed(const std::string& line) {
    const std::string::size_type first = line.find_first_not_of(" \t");
    return first == std::string::npos ? "" : line.substr(first);
}

// Filled text: one input line per line of the text, blank lines as paragraph breaks.
void writeFilled(std::ostream& out, const std::string& text) {
    for (const std::string& line : linesOf(text)) {
        if (trimmed(line).empty()) out << ".PP\n";
        else out << roffEscaped(trimmed(line)) << "\n";
    }
}

// One indented line anywhere makes the whole body tagged; otherwise .nf and .fi keep its line
// breaks.
void writeSection(std::ostream& out, const std::string& body) {
    const std::vector<std::string> lines = linesOf(body);
    bool tagged = false;
    for (const std::string& line : lines) tagged = tagged || indented(line);
    if (!tagged) {
        out << ".nf\n";
        for (const std::string& line : lines) out << roffEscaped(line) << "\n";
        out << ".fi\n";
        return;
    }
    for (const std::string& line : lines) {
        // Each .TP opens its own paragraph, so blank lines between entries are dropped.
        if (trimmed(line).empty()) continue;
        if (indented(line)) out << roffEscaped(trimmed(line)) << "\n";
        else out << ".TP\n" << roffEscaped(line) << "\n";
    }
}

// Must stay on one line, since .TP takes just the next input line as the tag. Letter 'o', name
// "output" and value "FILE" give \fB\-o\fR, \fB\-\-output\fR \fIFILE\fR.
std::string optionTag(const ToolCommandLine::Option& option) {
    std::string tag;
    if (option.letter) tag += "\\fB" + roffEscaped(std::string("-") + option.letter) + "\\fR, ";
    tag += "\\fB" + roffEscaped("--" + option.name) + "\\fR";
    if (!option.valueName.empty()) tag += " \\fI" + roffEscaped(option.valueName) + "\\fR";
    return tag;
}

std::string upper(const std::string& text) {
    std::string result = text;
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

}  // namespace

// Works in a single pass, so the backslashes it adds are not escaped again: a\b-c becomes a\eb\-c.
std::string roffEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A line that starts with "." or "'" would be read as a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string roffManualPage(const ToolCommandLine::Manual& manual, const std::string& exitStatus,
                           const std::string& version) {
    std::ostringstream out;
    // No date: the page is the same for every build of one version.
    out << ".TH " << upper(roffEscaped(manual.name)) << " 1 \"\" \"dararuduv " << version
        << "\" \"User Commands\"\n";
    // Indexers such as mandb split this line at the "\-" into name and summary.
    out << ".SH NAME\n" << roffEscaped(manual.name) << " \\- " << roffEscaped(manual.summary)
        << "\n";
    out << ".SH SYNOPSIS\n.B " << roffEscaped(manual.name) << "\n"
        << roffEscaped(manual.synopsis) << "\n";
    out << ".SH DESCRIPTION\n";
    writeFilled(out, manual.description);
    out << ".SH OPTIONS\n";
    for (const ToolCommandLine::Option& option : manual.options) {
        out << ".TP\n" << optionTag(option) << "\n";
        writeFilled(out, option.description);
    }
    for (const auto& section : manual.sections) {
        out << ".SH \"" << roffEscaped(upper(section.first)) << "\"\n";
        writeSection(out, section.second);
    }
    out << ".SH \"EXIT STATUS\"\n";
    writeSection(out, exitStatus);
    return out.str();
}

}  // namespace travik
