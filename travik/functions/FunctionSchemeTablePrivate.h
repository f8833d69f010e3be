// The table behind TransferFunction::create and functionSchemes() (FunctionSchemes.h): each
// scheme's description together with how the factory resolves or makes it.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_FUNCTIONSCHEMETABLEPRIVATE_H
#define TRAVIK_FUNCTIONS_FUNCTIONSCHEMETABLEPRIVATE_H

#include <list>
#include <string>
#include <vector>

#include "travik/foundation/SchemeInfo.h"
#include "travik/foundation/URI.h"
#include "travik/functions/PlatformFunctionSchemes.h"

namespace travik {

class TransferFunction;

namespace detail {

// Makes the function of uri; the caller owns it. Constructor errors propagate.
typedef TransferFunction* (*FunctionMaker)(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

struct FunctionScheme {
    SchemeInfo info;
    // A rewriting scheme: rewrites uri in place into the URI of info.becomes. Null for a scheme
    // that is made, and for "system" in a build that has no system scheme.
    PlatformSchemeResolver resolve;
    // A made scheme: builds the function. Null for a rewriting scheme.
    FunctionMaker make;
};

// Every function scheme, rewriting ones first, in dispatch order. Built on first use.
const std::vector<FunctionScheme>& functionSchemeTable();

// What TransferFunction::schemes() returns: the informational list of listings, in its own
// order, with "interpolation" for "interp" and neither "osx" nor "windows". Schemes added later
// go into functionSchemeTable(), not here.
const std::list<std::string>& listedFunctionSchemes();

}  // namespace detail
}  // namespace travik

#endif
