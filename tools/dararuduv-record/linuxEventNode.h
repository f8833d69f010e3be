// linuxEventNode: an evdev node opened by the recorder itself, read-only, beside the library's
// own descriptor (the kernel delivers every event to every open descriptor): its description
// as the evdev queries give it, and its events with their kernel times.
//
// Also what a mouse node's recording says of it and of its reports, which the library decodes
// (the node has no evdev events of its own).
//
// One thread.

#ifndef TRAVIK_TOOLS_LINUXEVENTNODE_H
#define TRAVIK_TOOLS_LINUXEVENTNODE_H

#include <cstdint>
#include <string>
#include <vector>

#include "RecordingWriter.h"

namespace travik {

class linuxEventNode {
public:
    // Opens node. Throws std::runtime_error naming the node and the reason.
    explicit linuxEventNode(const std::string& node);
    ~linuxEventNode();
    linuxEventNode(const linuxEventNode&) = delete;
    linuxEventNode& operator=(const linuxEventNode&) = delete;

    // Name, id, the codes of every type, the axes and properties (EVIOCGNAME, EVIOCGID,
    // EVIOCGBIT, EVIOCGABS, EVIOCGPROP). Throws std::runtime_error naming the node and the
    // query that failed.
    RecordedDevice describe() const;

    // The events that arrive within timeoutMilliseconds, appended to events (none when the
    // time passes). Throws std::runtime_error naming the node when reading fails (the device
    // is gone).
    void read(int timeoutMilliseconds, std::vector<RecordedEvent>& events);

private:
    std::string node;
    int fd;
};

// Whether a node delivers evdev events ("/dev/input/event5") rather than a mouse's packets.
bool isEventNode(const std::string& node);

// The description of a mouse node: the library's names and numbers, and the codes of the
// frames written for its reports (buttonCount 3 or 5).
RecordedDevice describeMouseNode(const std::string& node, const std::string& name, int vendorID,
                                 int productID, int buttonCount);
// One report of a mouse node as a frame: a key event per button that changed between
// buttonsBefore and buttonsAfter (the library's button bits), REL_X and REL_Y when not 0,
// SYN_REPORT; every event at timeMicroseconds.
std::vector<RecordedEvent> reportFrame(std::int64_t timeMicroseconds, int dx, int dy,
                                       int buttonsBefore, int buttonsAfter);

// The type and code names of linux/input.h that the recording's comments show.
const EventNames& linuxEventNames();

// The udev properties of the node's device that matter to a reader of pointer events (ID_INPUT*,
// LIBINPUT*, MOUSE_*, EVDEV_ABS_*), as "KEY=value"; empty when udev does not know the node.
std::vector<std::string> linuxUdevProperties(const std::string& node);

// The machine: distribution and version from os-release, the kernel's release, the DMI
// modalias.
RecordingWriter::System linuxSystem();

}  // namespace travik

#endif
