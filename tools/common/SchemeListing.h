// SchemeListing: what --list-schemes prints -- every scheme of the three factories with the
// keys it reads, from the library's scheme tables (travik/foundation/SchemeInfo.h), so that the
// listing, the factories and the README's table "Schemes and keys" cannot disagree.

#ifndef TRAVIK_TOOLS_SCHEMELISTING_H
#define TRAVIK_TOOLS_SCHEMELISTING_H

#include <iosfwd>

namespace travik {

// The --list-schemes option of a tool's manual (ToolCommandLine::Option fields).
extern const char* const kListSchemesOption;
extern const char* const kListSchemesHelp;

// Writes one block per factory (devices, displays, functions): a line per scheme with its form
// and meaning, then a line per key: name (and other spellings), type, range, default, meaning.
void writeSchemeListing(std::ostream& out);

}  // namespace travik

#endif
