// Builds without X11 (DARARUDUV_WITH_X11 OFF): there is no system pointer acceleration to read,
// so the factory does not rewrite "system" and reports "system:" as an unsupported function.
#include "travik/functions/PlatformFunctionSchemesPrivate.h"

namespace travik::detail {

PlatformSchemeResolver systemSchemeResolver() { return nullptr; }

}  // namespace travik::detail
