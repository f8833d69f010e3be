// linuxZevozozuDevice: the Linux system zevozozu device, made by
// ZevozozuDevice::create for the schemes "any" and "input" (for example
// any:?vendor=0x1234&seize=1 or input:/dev/input/event5?cpi=800).
//
// Besides the settings of SystemZevozozuDevice ("clock" among them, see
// Reports below) it reads "seize" (bool: "",
// "true" or a non-zero number): while set and bound, the device's node is
// grabbed for exclusive use, so that no other reader (the X server among
// them) sees its motion. When bound to a USB mouse read through its event
// node, it reports the rate given by the mouse's endpoint polling interval
// unless "hz" is set.
//
// Reports: one callback per evdev frame (ended by SYN_REPORT) or PS/2
// packet, dy growing downwards for every kind of node. The time stamp
// follows "clock":
// - "kernel" (the default): the time the kernel gave the frame, that of its
//   SYN_REPORT event (the reader sets the node's clock to CLOCK_REALTIME,
//   the clock of TimeStamp::now(), whole microseconds). Every frame carries
//   its own time, also the frames that one read returns together, so a
//   velocity-based function sees the intervals the device produced, and the
//   arrival time minus the time stamp is the latency from the kernel to
//   the callback.
// - "read": the time at which the reader woke up for the batch, shared by
//   all the frames of one read: a transfer function sees no time pass
//   between them (an "xorg" function an age of 0 ms, a "subpixel" function
//   an infinite speed; both give defined results), and the rate estimate
//   counts the repeats nowhere.
// Mouse nodes (mouseN, mice) deliver PS/2 packets, which carry no time:
// their reports have the read time whatever the key says. Devices bound to
// the same node each get the time their own key asks for.

#ifndef TRAVIK_INPUT_LINUXZEVOZOZUDEVICE_H
#define TRAVIK_INPUT_LINUXZEVOZOZUDEVICE_H

#include <atomic>

#include "travik/foundation/URI.h"
#include "travik/input/SystemZevozozuDevice.h"

namespace travik {

class linuxZevozozuDevice : public SystemZevozozuDevice {
public:
    // Reads the settings and joins the manager, which matches at once: when
    // a fitting device is attached, the object returns active, with that
    // device's identity, grabbed if "seize" is set. The first system device
    // of a process starts device discovery (see ZevozozuDeviceManager::get,
    // whose errors propagate).
    explicit linuxZevozozuDevice(URI uri);

    // "hz" when above 0; otherwise the detected frequency of the bound USB
    // mouse when there is one; otherwise as SystemZevozozuDevice. Reports
    // per second. Any thread.
    double getUpdateFrequency(double* defaultValue = nullptr) const override;
    // The SystemZevozozuDevice URI, then "seize" (1 or 0) when expanded or
    // set, then "clock" ("kernel" or "read") when expanded or "read". Any
    // thread.
    URI getURI(bool expanded = false, bool crossplatform = false) const override;

    // Leaves the manager first (releasing the grab when this was the last
    // seizing device bound to the node); on return the callback runs nowhere.
    ~linuxZevozozuDevice() override;

protected:
    // Fixed once constructed.
    bool seize;
    // Reports per second given by the bound device's USB endpoint, -1 when
    // unknown. Written by the manager at each binding (under its stateMutex);
    // atomic so that getUpdateFrequency needs no lock.
    std::atomic<double> detectedFrequency;

private:
    friend class linuxZevozozuDeviceManager;
};

}  // namespace travik

#endif
