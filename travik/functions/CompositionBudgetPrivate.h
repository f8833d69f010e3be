// The bound on the functions one composition builds from its chain file
// (Composition::maxChainFunctions), seen from the factory.

#ifndef TRAVIK_FUNCTIONS_COMPOSITIONBUDGETPRIVATE_H
#define TRAVIK_FUNCTIONS_COMPOSITIONBUDGETPRIVATE_H

namespace travik::detail {

// Counts one function that the factory is about to make, when a composition is reading its
// chain file on this thread (nothing happens otherwise). Every function made while the
// outermost such composition builds counts: the lines of its file and of the chain files it
// nests, and the inner functions of wrappers such as subpixel:. Throws std::runtime_error
// "Composition: chain builds more than 4096 functions: <file>", naming the outermost chain
// file, for the function past Composition::maxChainFunctions. Called by TransferFunction::create
// before it makes anything, so a refused chain stops at the bound instead of building first.
void countChainFunction();

}  // namespace travik::detail

#endif
