// Deprecated: the former name of Xorg121Profiles.h, kept for one release so
// that code written against it still compiles. Include
// "travik/functions/Xorg121Profiles.h" and use Xorg121Profiles instead.

#ifndef TRAVIK_FUNCTIONS_CURRENTSERVERPROFILES_H
#define TRAVIK_FUNCTIONS_CURRENTSERVERPROFILES_H

#include "travik/functions/Xorg121Profiles.h"

namespace travik {

using CurrentServerProfiles [[deprecated("use Xorg121Profiles")]] = Xorg121Profiles;

}  // namespace travik

#endif
