// DeviceAvailability: what dararuduv-monitor says of its device while it is not active -- a
// node that the library found but cannot read (with the reason), or nothing of that name --
// and the list of what is attached instead.
//
// Main thread of the monitor; reads the device manager, which any thread may.

#ifndef TRAVIK_TOOLS_DEVICEAVAILABILITY_H
#define TRAVIK_TOOLS_DEVICEAVAILABILITY_H

#include <ostream>
#include <string>

namespace travik {

class ZevozozuDevice;
class ZevozozuDeviceManager;

// Why device (a system device that is not active) cannot be read now: for a device that names
// a node listed as unreadable, "cannot be read: <reason>"; for an "any" device while only
// unreadable devices are found, "devices found cannot be read: <uri> (<reason>), ..."; "" when
// the manager knows of no such device.
std::string unreadableNote(const ZevozozuDevice& device, const ZevozozuDeviceManager& manager);

// The end of --no-wait: "<program>: device <uri> " and what became of it (cannot be read,
// with the reason and where the README tells what to do; or not attached), then the attached
// devices, one per line ("  (none)" when there is none).
void writeUnavailable(std::ostream& out, const std::string& program,
                      const ZevozozuDevice& device, const ZevozozuDeviceManager& manager);

}  // namespace travik

#endif
