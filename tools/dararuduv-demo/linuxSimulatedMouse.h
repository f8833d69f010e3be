// linuxSimulatedMouse: a USB mouse emulated by umockdev, for dararuduv-demo on machines
// without one, on the emulated machine of support/emulation.
//
// The process must run under umockdev's preload library (umockdev-wrapper), which redirects
// the device files that udev and the library open to the testbed: start() creates the
// testbed and adds the device of a umockdev description file (sysfs attributes, udev
// properties, the event node). From then on the library's device discovery finds that
// mouse, and only it. play() writes the evdev frames of a ScriptedPath into the emulated
// event node at the path's pace, as the kernel would queue them for a real mouse.
//
// Create it, and call start(), before anything starts the library's device manager (the
// first system zevozozu device): a manager started outside the testbed never sees it.

#ifndef TRAVIK_TOOLS_LINUXSIMULATEDMOUSE_H
#define TRAVIK_TOOLS_LINUXSIMULATEDMOUSE_H

#include <atomic>
#include <memory>
#include <string>

#include "ScriptedPath.h"

namespace travik {

namespace emulation {
class linuxTestbed;
}

class linuxSimulatedMouse {
public:
    // Whether the process runs under umockdev's preload library.
    static bool underUmockdev();
    // The file of the running program (to run it again under umockdev-wrapper, and to find
    // the data beside it); empty when the system does not tell.
    static std::string executablePath();

    // descriptionPath: a umockdev description with one "input/eventN" node.
    explicit linuxSimulatedMouse(std::string descriptionPath);
    // Removes the testbed; destroy the system devices bound to the mouse first.
    ~linuxSimulatedMouse();

    linuxSimulatedMouse(const linuxSimulatedMouse&) = delete;
    linuxSimulatedMouse& operator=(const linuxSimulatedMouse&) = delete;

    // Creates the testbed and adds the device. Throws std::runtime_error naming the file when
    // the description cannot be loaded or holds no event node.
    void start();
    // The event node of the device ("/dev/input/event20"), known after start().
    const std::string& eventNode() const { return node; }

    // Writes the path's reports, each at its time after the call (blocking until the last);
    // returns early, with the buttons released, once stop() was called.
    void play(const ScriptedPath& path);
    // Makes a running play() return (any thread, and signal handlers: it stores an atomic).
    void stop() { stopping = true; }

private:
    void writeReport(int dx, int dy, int buttonsBefore, int buttonsAfter);

    std::string description;
    std::string node;
    std::unique_ptr<emulation::linuxTestbed> testbed;
    std::atomic<bool> stopping;
};

}  // namespace travik

#endif
