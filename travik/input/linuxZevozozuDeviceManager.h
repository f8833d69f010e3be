// linuxZevozozuDeviceManager: the Linux device manager. It finds mice and
// touchpads through udev, follows their arrival and removal, opens their
// device nodes and runs one reader thread per attached device, which decodes
// the kernel's reports and hands them to the bound system devices. It grabs a
// device for exclusive use while a seizing system device is bound to it, and
// derives an update frequency from a USB mouse's endpoint polling interval.
//
// Which node is read:
// - a USB mouse through its event node (evdev records; URI and key
//   input:/dev/input/eventN), falling back on its mouse node without one;
// - another mouse (PS/2) through its event node when its input device reports
//   relative motion only, otherwise (a touchpad, with absolute axes) through
//   its mouse node, where the kernel turns the motion into PS/2 packets;
// - /dev/input/mice as the device "Virtual" "Mice".
// A node that cannot be opened (a user without access to /dev/input) is not
// registered: it is remembered as unreadable with the system's reason
// (ZevozozuDeviceManager::unreadableDevices), told once per node and reason
// on stderr with the remedy, and opened again at the next udev "add" or
// "change" event of the node or of the mouse node that led to it; its
// "remove" forgets it.
// Every frame keeps two times: the time the reader took when it woke up,
// shared by all the frames of one read batch, and for event nodes the
// kernel's time of the frame's SYN_REPORT (each descriptor's clock is set to
// CLOCK_REALTIME; a node that refuses keeps its default, the same clock).
// Each bound device gets the one its "clock" key asks for (see
// linuxZevozozuDevice); PS/2 packets carry only the read time.
//
// Threads: the event thread (started by the constructor) runs the start-up
// enumeration and then the hot-plug monitor; arrival listeners and matching
// run on it. Each reader thread waits for input or for a stop request (its
// deferred cancellation: an eventfd polled beside the node), so a stop takes
// effect only while it waits, never while it holds a lock or runs callbacks;
// its clean-up unregisters the device, so removal listeners and re-matching
// run on it. The event thread handles a removal by asking the reader to stop
// and joining it: once the removal is handled, the record is gone, and a
// device plugged in again is registered afresh.
//
// Reached only through ZevozozuDeviceManager::get(); the library never
// destroys it (its destructor, if called, stops every thread it started).

#ifndef TRAVIK_INPUT_LINUXZEVOZOZUDEVICEMANAGER_H
#define TRAVIK_INPUT_LINUXZEVOZOZUDEVICEMANAGER_H

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "travik/foundation/URI.h"
#include "travik/input/ZevozozuDeviceManager.h"

// libudev types, declared as libudev.h declares them.
struct udev;
struct udev_monitor;
struct udev_device;

namespace travik {

// ---- The manager's steps on udev devices and descriptors ----
// udev objects are not thread-safe: the manager calls these on its event thread only.

// The device URI: scheme "input", the device node's path as path, every other member empty
// (input:/dev/input/event5). An empty URI when the device has no node.
URI uriFromDevice(udev_device* device);

// The event node beside a mouse node: the first device, in udev order, that has the mouse
// node's parent as an ancestor (the parent included) and whose node path begins with
// "/dev/input/event". A new reference (release it with udev_device_unref), or null.
udev_device* findEvDev(udev* context, udev_device* device);

// What one wait of checkDev ended with.
enum class linuxWait { readable, stopped, nothing };

// Waits until fd is readable (fd -1: never) or a stop is requested on stopFd (an eventfd with a
// count above 0, which the wait takes). This wait is the only place where a thread of the
// manager acts on a stop request: never while it holds a lock, decodes or runs callbacks. A
// failed wait prints the system error with the prefix "linuxZevozozuDevice::eventloop" (an
// interrupted one silently) and gives nothing; errors and hang-ups of fd count as readable.
linuxWait checkDev(int fd, int stopFd);

namespace detail {
// The input folder's platform hook (PlatformInputPrivate.h), the one place that constructs the
// manager.
ZevozozuDeviceManager* createPlatformManager();
}  // namespace detail

// Releases one udev reference (defined with the udev helpers).
struct linuxUdevDeleter {
    void operator()(udev* context) const;
};
struct linuxUdevMonitorDeleter {
    void operator()(udev_monitor* monitor) const;
};
struct linuxUdevDeviceDeleter {
    void operator()(udev_device* device) const;
};

class linuxZevozozuDeviceManager : public ZevozozuDeviceManager {
public:
    // Stops and joins the event thread and every reader thread (whose
    // clean-ups unregister their devices), then releases udev.
    ~linuxZevozozuDeviceManager() override;

    // Also releases the device's grab when it was the last seizing system
    // device bound to it (or, for a non-seizing one, when nothing counts a
    // grab). Any thread.
    void removeZevozozuDevice(SystemZevozozuDevice* device) override;

protected:
    // A new binding: a seizing device grabs the node when it is the first
    // seizing one bound (EVIOCGRAB); the device receives the detected
    // frequency of the node (or -1). Called with stateMutex held.
    void processMatching(ZevozozuDeviceData* data, SystemZevozozuDevice* device) override;

private:
    friend ZevozozuDeviceManager* detail::createPlatformManager();  // get() constructs it

    // The record of one attached device (defined with the implementation).
    struct linuxZevozozuDeviceData;

    // Asks the X touchpad driver to release its grab, opens udev and its
    // monitor and starts the event thread. Throws std::runtime_error
    // "linuxZevozozuDeviceManager: udev_new failed" or
    // "linuxZevozozuDeviceManager: cannot start the event thread (<reason>)".
    linuxZevozozuDeviceManager();

    // Thread bodies, and the reader's clean-up when it is stopped.
    static void* eventloop(void* manager);
    static void* checkReports(void* record);
    static void cleanup_handler(void* record);

    // Steps of the event thread.
    void monitor_readable();
    void checkFoundDevice(udev_device* device);
    void checkLostDevice(udev_device* device);
    // A uevent of a node that is not a mouse node (an event node): the open
    // of the unreadable device it belongs to is tried again.
    void retryUnreadable(udev_device* device);
    // Remembers record as unreadable with reason, found through the udev
    // device at finderSyspath; prints message when the node or its reason is
    // new.
    void rememberUnreadable(const linuxZevozozuDeviceData& record, const std::string& finderSyspath,
                            const std::string& reason, const std::string& message);
    void dropUnreadable(const std::string& node);
    void fillDevInfo(udev_device* device, linuxZevozozuDeviceData* record);
    void stopReader(linuxZevozozuDeviceData* record);
    // Steps of a reader thread.
    void readable(linuxZevozozuDeviceData* record);
    // Releases the grab of the record's node; stateMutex held.
    void unSeizeDevice(linuxZevozozuDeviceData* record);

    // The udev context and the hot-plug monitor ("udev" events of the
    // subsystem "input"; null when netlink is not available). libudev objects
    // are not thread-safe, so the context and every udev object made from it
    // are used by the event thread only (and by the constructor before it
    // starts and the destructor after it ends): no lock, and no udev
    // reference outlives the discovery step that made it.
    std::unique_ptr<udev, linuxUdevDeleter> udevContext;
    std::unique_ptr<udev_monitor, linuxUdevMonitorDeleter> monitor;
    // Written by the constructor only: the event thread and the eventfd on
    // which it is asked to stop.
    std::thread eventThread;
    int eventStopFd;
    // For each unreadable node (the base class keeps the list), the syspath
    // of the udev device whose discovery chose it (the mouse node, or the
    // node itself): a uevent of either retries that discovery. Event thread
    // only, so no lock.
    std::map<std::string, std::string> unreadableFinders;
};

}  // namespace travik

#endif
