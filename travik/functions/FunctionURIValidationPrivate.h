// The function factory's part of URICheck (URICheck.h): a function URI checked as given, with
// the keys of the scheme it is rewritten into, the inner function of "subpixel:" and the lines
// of a "composition:" file; and the set-ups that can only give nonsense, which the factory
// refuses in strict mode.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_FUNCTIONURIVALIDATIONPRIVATE_H
#define TRAVIK_FUNCTIONS_FUNCTIONURIVALIDATIONPRIVATE_H

#include <string>
#include <vector>

#include "travik/foundation/URI.h"
#include "travik/foundation/URICheck.h"

namespace travik {

class ZevozozuDevice;
class DisplayDevice;
class TransferFunction;

namespace detail {

// The problems of a function URI (texts as uriProblems gives them, URIValidationPrivate.h); an
// inner function's are prefixed with where it was found:
//   "subpixel: transFunc 'sigmoid:?gmn=1': sigmoid: unknown key 'gmn' (did you mean 'gmin'?)"
//   "composition: chain.txt line 2 'sigmoid:?gmn=1': sigmoid: ..."
// A scheme the table does not know, and a chain file that cannot be read, give none: the
// factory itself refuses them. Chain files are followed as deep as Composition follows them.
// The lenient check leaves out what the function reports itself ("Error Gmin > Gmax !!!!",
// an unknown "server", "Unsupported function: " for a subpixel without transFunc); the strict
// one says it in its own words.
std::vector<std::string> functionURIProblems(const URI& uri, URICheck check);

// Whether scheme is one of the function table's (FunctionSchemes.h).
bool isTabledFunctionScheme(const std::string& scheme);

// The device's resolution and report rate and the display's resolution, each when it is not
// finite and above 0, naming the object's URI and the value:
//   "display 'dummy:': resolution nan ppi is not finite and above 0 (set ppi, or bw, bh, w and h)"
// A null device or display is not looked at.
std::vector<std::string> setUpProblems(ZevozozuDevice* input, DisplayDevice* output);

// What is wrong with a function once made, where that can only be seen then: an "interp:"
// function without a usable table. Empty when nothing is.
std::string madeFunctionProblem(const TransferFunction& function);

}  // namespace detail
}  // namespace travik

#endif
