// The hook through which the function factory reaches the platform's "system" scheme without
// naming a platform: defined by the X11 part (xorgSystemFunctionScheme.cpp), or, in a build
// without X11, by a stand-in (noXSystemFunctionScheme.cpp) that knows the Wayland desktop alone
// and refuses "system:" as an unsupported function elsewhere.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_PLATFORMFUNCTIONSCHEMESPRIVATE_H
#define TRAVIK_FUNCTIONS_PLATFORMFUNCTIONSCHEMESPRIVATE_H

#include "travik/functions/PlatformFunctionSchemes.h"

namespace travik::detail {

// The resolver that rewrites a "system" URI into the URI of the desktop's own pointer
// acceleration, or null when this build has none. Any thread.
PlatformSchemeResolver systemSchemeResolver();

}  // namespace travik::detail

#endif
