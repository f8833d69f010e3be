// The schemes of TransferFunction::create, with the keys that each reads: the one list from
// which the factory dispatches and the README's table "Schemes and keys" is checked (the record
// types are described in travik/foundation/SchemeInfo.h).
//
// In dispatch order: first the schemes rewritten in place into another scheme's URI ("system",
// "osx", "windows"; see PlatformFunctionSchemes.h), then those made directly: "xorg",
// "interp", "subpixel", "constant", "naive", "sigmoid", "composition". "system" is listed in
// every build; only builds with X11 can make it (SchemeInfo::needs is "X11"), elsewhere
// "system:" is an unsupported function.
//
// TransferFunction::schemes() is a different, shorter list kept for listings as it has always
// been; it is not derived from this one.

#ifndef TRAVIK_FUNCTIONS_FUNCTIONSCHEMES_H
#define TRAVIK_FUNCTIONS_FUNCTIONSCHEMES_H

#include <vector>

#include "travik/foundation/SchemeInfo.h"

namespace travik {

// The function schemes in dispatch order. Built on first use, never changed; any thread.
const std::vector<SchemeInfo>& functionSchemes();

}  // namespace travik

#endif
