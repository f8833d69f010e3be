// Deprecated: the former name of Xorg121Acceleration.h, kept for one release
// so that code written against it still compiles. Include
// "travik/functions/Xorg121Acceleration.h" and use the Xorg121 names instead.

#ifndef TRAVIK_FUNCTIONS_CURRENTSERVERACCELERATION_H
#define TRAVIK_FUNCTIONS_CURRENTSERVERACCELERATION_H

#include "travik/functions/CurrentServerProfiles.h"
#include "travik/functions/Xorg121Acceleration.h"

namespace travik {

using CurrentServerTrackerRec [[deprecated("use Xorg121TrackerRec")]] = Xorg121TrackerRec;
using CurrentServerVelocityRec [[deprecated("use Xorg121VelocityRec")]] = Xorg121VelocityRec;
using CurrentServerAcceleration [[deprecated("use Xorg121Acceleration")]] = Xorg121Acceleration;

}  // namespace travik

#endif
