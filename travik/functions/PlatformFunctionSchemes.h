// Platform function schemes: URIs that stand for the pointer acceleration of
// a desktop system rather than for a function class. TransferFunction::create
// rewrites them in place, before it dispatches, into the URI of a concrete
// function:
//   'osx:?setting=A'              -> interp:<base>/travik-zembra/darwin-15?...&f=A
//   'windows:?slider=S&epp=E'     -> interp:<base>/travik-zembra/windows/epp?...&f=S
//                                    (".../no-epp" when E is 0)
// where <base> is moduleHeadersPath(). Other query arguments stay, and the
// new "f" is appended after them (an "f" already there is read first).
//
// Schemes are looked up in a small registry of resolvers, which starts with the
// rewriting schemes of the function table (FunctionSchemes.h): "osx" and
// "windows", and "system" in builds with X11 (xorgSystemFunctionScheme.h); a
// build without X11 has no "system" resolver, so "system:" is an unsupported
// function there. A program may add, replace or remove resolvers with
// registerPlatformFunctionScheme.

#ifndef TRAVIK_FUNCTIONS_PLATFORMFUNCTIONSCHEMES_H
#define TRAVIK_FUNCTIONS_PLATFORMFUNCTIONSCHEMES_H

#include <string>

#include "travik/foundation/URI.h"

namespace travik {

class ZevozozuDevice;
class DisplayDevice;

// Rewrites uri in place into the URI of a concrete function. input and
// output are those given to TransferFunction::create (not owned; either may
// be null for resolvers that do not use it). May throw; uri should then be
// left unchanged.
typedef void (*PlatformSchemeResolver)(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

// Adds the resolver of scheme (compared exactly), replacing an earlier one;
// a null resolver removes the scheme. Returns true, so that it can
// initialise a namespace-scope constant. Thread-safe.
bool registerPlatformFunctionScheme(const std::string& scheme, PlatformSchemeResolver resolver);

// When uri's scheme has a resolver, rewrites uri in place with it and
// returns true; otherwise leaves uri alone and returns false. Errors of the
// resolver propagate. Called by TransferFunction::create as its first step;
// any thread.
bool resolvePlatformFunctionScheme(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

// The "osx" rewriting with an explicit base directory: reads "setting"
// (double, default 0.6875), appends it as "f" (written as a double:
// 0.6875, 1, 1.5), and makes uri 'interp:' + base +
// "/travik-zembra/darwin-15" (opaque emptied, other members kept).
void resolveOsxScheme(URI& uri, const std::string& base);

// The "windows" rewriting with an explicit base directory: reads "slider"
// (int, default 0) and appends it as "f"; reads "epp" (int, default 1; so
// "true" reads as 0); makes uri 'interp:' + base + "/travik-zembra/windows"
// + "/epp" (epp not 0) or "/no-epp" (opaque emptied, other members kept).
void resolveWindowsScheme(URI& uri, const std::string& base);

}  // namespace travik

#endif
