// ToolManualPage: a tool's Manual (ToolCommandLine.h) as the roff source of a section-1 manual
// page (the "man" macros), which the build writes with each tool's hidden --man and installs
// under share/man/man1. The page has the sections of --help in the same order and words.
//
// Layout of the texts: DESCRIPTION is filled, blank lines separating paragraphs; in a further
// section, a line that begins without indentation followed by indented lines is a tagged
// paragraph (the tag, then its text filled), and a section without indented lines is kept
// line for line, as EXAMPLES and EXIT STATUS are.

#ifndef TRAVIK_TOOLS_TOOLMANUALPAGE_H
#define TRAVIK_TOOLS_TOOLMANUALPAGE_H

#include <string>

#include "ToolCommandLine.h"

namespace travik {

// The page of manual, whose EXIT STATUS section is exitStatus (lines), for the project's
// version.
std::string roffManualPage(const ToolCommandLine::Manual& manual, const std::string& exitStatus,
                           const std::string& version);

// text as roff text: backslashes and hyphens escaped (options and URIs keep their minus
// signs), and a line that would start with a control character guarded.
std::string roffEscaped(const std::string& text);

}  // namespace travik

#endif
