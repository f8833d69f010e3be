// The schemes of ZevozozuDevice::create, with the keys that each reads: the one list from which
// the factory dispatches and the README's table "Schemes and keys" is checked (the record types
// are described in travik/foundation/SchemeInfo.h). In dispatch order: "any", "input" (the
// system's devices, SystemZevozozuDevice.h), "dummy" (DummyZevozozuDevice.h).

#ifndef TRAVIK_INPUT_DEVICESCHEMES_H
#define TRAVIK_INPUT_DEVICESCHEMES_H

#include <vector>

#include "travik/foundation/SchemeInfo.h"

namespace travik {

// The device schemes in dispatch order. Built on first use, never changed; any thread.
const std::vector<SchemeInfo>& zevozozuDeviceSchemes();

}  // namespace travik

#endif
