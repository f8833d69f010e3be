// Umbrella header: includes every public header of the library.
#ifndef TRAVIK_TRAVIK_H
#define TRAVIK_TRAVIK_H

#include "travik/foundation/URI.h"
#include "travik/foundation/TimeStamp.h"
#include "travik/foundation/ConfigDict.h"
#include "travik/foundation/FileUtils.h"
#include "travik/foundation/SchemeInfo.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/DeviceSchemes.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/input/ZevozozuDeviceDescriptor.h"
#include "travik/input/ZevozozuDeviceManager.h"
#include "travik/input/SystemZevozozuDevice.h"
#include "travik/input/linuxZevozozuDevice.h"
#include "travik/input/linuxZevozozuDeviceManager.h"
#include "travik/input/xorgInputDeviceProperties.h"
#include "travik/output/DisplayDevice.h"
#include "travik/output/DisplaySchemes.h"
#include "travik/output/DummyDisplayDevice.h"
#include "travik/output/xorgDisplayDevice.h"
#include "travik/functions/TransferFunction.h"
#include "travik/functions/FunctionSchemes.h"
#include "travik/functions/ConstantFunction.h"
#include "travik/functions/NaiveConstantFunction.h"
#include "travik/functions/SigmoidFunction.h"
#include "travik/functions/Interpolation.h"
#include "travik/functions/PlatformFunctionSchemes.h"
#include "travik/functions/SubPixelFunction.h"
#include "travik/functions/Composition.h"
#include "travik/functions/PointerAcceleration.h"
#include "travik/functions/PredictableAcceleration.h"
#include "travik/functions/AccelerationProfiles.h"
#include "travik/functions/XorgFunction.h"
#include "travik/functions/Xorg121Profiles.h"
#include "travik/functions/Xorg121Acceleration.h"
#include "travik/functions/CurrentServerProfiles.h"      // deprecated: Xorg121Profiles.h
#include "travik/functions/CurrentServerAcceleration.h"  // deprecated: Xorg121Acceleration.h
#include "travik/functions/xorgSystemPointerAcceleration.h"
#include "travik/functions/xorgSystemFunctionScheme.h"

#endif
