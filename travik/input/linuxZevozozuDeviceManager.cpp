#include "travik/input/linuxZevozozuDeviceManager.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "travik/foundation/TimeStamp.h"
#include "travik/input/linuxEvdevDecoderPrivate.h"
#include "travik/input/linuxPS2DecoderPrivate.h"
#include "travik/input/linuxUdevPrivate.h"
#include "travik/input/linuxUnreadableNodePrivate.h"
#include "travik/input/linuxZevozozuDevice.h"
#include "travik/input/PlatformInputPrivate.h"

namespace travik {

// The decoders, udev helpers and platform hooks of the input folder.
using namespace detail;

// poll rather than select: a descriptor above FD_SETSIZE would overflow an fd_set.
linuxWait checkDev(int fd, int stopFd) {
    pollfd wanted[2] = {{stopFd, POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    if (poll(wanted, count, -1) < 0) {
        if (errno != EINTR) std::perror("linuxZevozozuDevice::eventloop");
        return linuxWait::nothing;
    }
    if (wanted[0].revents != 0) {
        // Taking the request also orders the requester's earlier steps
        // before ours for thread checkers, which do not count a poll.
        std::uint64_t requests;
        const ssize_t taken = read(stopFd, &requests, sizeof(requests));
        static_cast<void>(taken);  // the request stands either way
        return linuxWait::stopped;
    }
    // Errors and hang-ups count as readable: the read tells what happened.
    return count == 2 && wanted[1].revents != 0 ? linuxWait::readable : linuxWait::nothing;
}

namespace {

// One read takes up to this many evdev records (24 bytes each on 64-bit
// machines) or PS/2 packets (3 bytes): 1536 bytes hold 64 of the first and
// 512 of the second.
const std::size_t kReadBytes = 64 * sizeof(input_event);

// A stop request: one count on the thread's eventfd, which stays readable.
bool requestStop(int stopFd) {
    const std::uint64_t one = 1;
    return write(stopFd, &one, sizeof(one)) == static_cast<ssize_t>(sizeof(one));
}

void printUdevDevice(udev_device* device) {
    std::cerr << "\n"
              << "devpath: " << orNull(udev_device_get_devpath(device)) << "\n"
              << "  subsystem: " << orNull(udev_device_get_subsystem(device)) << "\n"
              << "  devtype: " << orNull(udev_device_get_devtype(device)) << "\n"
              << "  syspath: " << orNull(udev_device_get_syspath(device)) << "\n"
              << "  sysname: " << orNull(udev_device_get_sysname(device)) << "\n"
              << "  sysnum: " << orNull(udev_device_get_sysnum(device)) << "\n"
              << "  devnode: " << orNull(udev_device_get_devnode(device)) << "\n"
              << "  driver: " << orNull(udev_device_get_driver(device)) << "\n"
              << std::endl;
}

}  // namespace

// ---- The record ----

struct linuxZevozozuDeviceManager::linuxZevozozuDeviceData : public ZevozozuDeviceData {
    explicit linuxZevozozuDeviceData(linuxZevozozuDeviceManager* owner) : manager(owner) {}
    ~linuxZevozozuDeviceData() override {
        if (stopFd >= 0) close(stopFd);
    }

    linuxZevozozuDeviceManager* const manager;
    // The opened node, read-only and non-blocking; -1 once closed. Written
    // before registration and by the clean-up under stateMutex; read by the
    // reader thread and, under stateMutex, by grab requests.
    int fd = -1;
    // The reader thread and the eventfd on which it is asked to stop; event
    // thread only (and the destructor after it), and the reader's own wait.
    pthread_t thread{};
    bool threadStarted = false;
    int stopFd = -1;
    // The reader starts before the record is registered, so that a device
    // whose reader cannot start is never registered; it waits here until the
    // event thread has registered the record. Guarded by startMutex.
    std::mutex startMutex;
    std::condition_variable startSignal;
    bool registered = false;
    // The event node the record reads, while discovery looks at it; the event
    // thread releases it before registration (udev objects stay on the
    // event thread). readsEvents keeps the answer.
    std::unique_ptr<udev_device, linuxUdevDeviceDeleter> evDevice;
    // Fixed from registration on.
    bool readsEvents = false;        // evdev records, else PS/2 packets
    std::string devicePath;          // the node, also the key in devices
    double detectedFrequency = -1.0;  // reports per second from the USB endpoint
    // Guarded by stateMutex: bound seizing devices.
    int seizeCount = 0;
    // Reader thread only.
    linuxEvdevDecoder evdev;
    linuxPS2Decoder ps2;
    std::vector<linuxMotionFrame> frames;
    bool gone = false;  // reads failed for good (ENODEV, EIO, end of file): wait for removal
};

// ---- Construction and destruction ----

// The input folder's platform hook (PlatformInputPrivate.h).
ZevozozuDeviceManager* detail::createPlatformManager() { return new linuxZevozozuDeviceManager(); }

linuxZevozozuDeviceManager::linuxZevozozuDeviceManager() {
    // The X touchpad driver's grab would hide the touchpad from its mouse node.
    releaseTouchpadGrab();
    udevContext.reset(udev_new());
    if (!udevContext) throw std::runtime_error("linuxZevozozuDeviceManager: udev_new failed");
    monitor.reset(udev_monitor_new_from_netlink(udevContext.get(), "udev"));
    if (monitor) {
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "input", nullptr);
    } else {
        // Without netlink the devices present at start-up are still found.
        std::perror("linuxZevozozuDeviceManager::linuxZevozozuDeviceManager");
    }
    eventStopFd = eventfd(0, EFD_CLOEXEC);
    if (eventStopFd < 0) {
        std::perror("linuxZevozozuDeviceManager::linuxZevozozuDeviceManager");
        throw std::runtime_error("linuxZevozozuDeviceManager: eventfd failed");
    }
    try {
        eventThread = std::thread(eventloop, this);
    } catch (const std::system_error& error) {
        close(eventStopFd);
        throw std::runtime_error(
            std::string("linuxZevozozuDeviceManager: cannot start the event thread (") +
            error.what() + ")");
    }
}

linuxZevozozuDeviceManager::~linuxZevozozuDeviceManager() {
    // The event thread stops at its next wait (after the enumeration, or
    // after the uevent it is handling).
    if (!requestStop(eventStopFd)) {
        std::perror("linuxZevozozuDeviceManager::~linuxZevozozuDeviceManager");
        // It cannot be told to stop: leave it running rather than wait for ever (a joinable
        // std::thread would end the process when destroyed).
        eventThread.detach();
    } else {
        eventThread.join();
    }
    close(eventStopFd);
    // The event thread is gone: the records can only leave through here now.
    std::vector<linuxZevozozuDeviceData*> remaining;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        for (const auto& entry : records()) {
            remaining.push_back(static_cast<linuxZevozozuDeviceData*>(entry.second));
        }
    }
    for (linuxZevozozuDeviceData* record : remaining) stopReader(record);
    monitor.reset();
    udevContext.reset();
}

// ---- Event thread ----

void* linuxZevozozuDeviceManager::eventloop(void* argument) {
    auto* self = static_cast<linuxZevozozuDeviceManager*>(argument);

    // The monitor receives before the enumeration starts, so that a device
    // plugged in meanwhile is reported by one or the other (or both: the
    // second arrival of a registered node is ignored).
    int monitorFd = -1;
    if (self->monitor) {
        if (udev_monitor_enable_receiving(self->monitor.get()) < 0) {
            std::perror("linuxZevozozuDeviceManager::eventloop");
        } else {
            monitorFd = udev_monitor_get_fd(self->monitor.get());
        }
    }

    std::vector<std::string> paths;
    {
        linuxUdevEnumeratePtr enumerate(udev_enumerate_new(self->udevContext.get()));
        if (enumerate) {
            udev_enumerate_add_match_subsystem(enumerate.get(), "input");
            udev_enumerate_scan_devices(enumerate.get());
            udev_list_entry* entry;
            udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
                paths.push_back(udev_list_entry_get_name(entry));
            }
        }
    }
    for (const std::string& path : paths) {
        linuxUdevDevicePtr device(
            udev_device_new_from_syspath(self->udevContext.get(), path.c_str()));
        if (device) self->checkFoundDevice(device.get());
    }

    // Without a monitor there is nothing to follow: wait for the stop.
    for (;;) {
        const linuxWait event = checkDev(monitorFd, self->eventStopFd);
        if (event == linuxWait::stopped) return nullptr;
        if (event == linuxWait::readable) self->monitor_readable();
    }
}

namespace {

// The nodes whose discovery checkFoundDevice starts from: mouseN and mice.
bool isMouseNode(const char* sysname) {
    return sysname && (std::strncmp(sysname, "mouse", 5) == 0 || std::strcmp(sysname, "mice") == 0);
}

}  // namespace

void linuxZevozozuDeviceManager::monitor_readable() {
    linuxUdevDevicePtr device(udev_monitor_receive_device(monitor.get()));
    if (!device) return;
    const char* action = udev_device_get_action(device.get());
    if (!action) return;
    // "change" follows, for one, a new permission or access list of the node
    // (udevadm trigger): the moment to try an unreadable node again. For an
    // attached device it changes nothing.
    if (std::strcmp(action, "add") == 0 || std::strcmp(action, "change") == 0) {
        if (isMouseNode(udev_device_get_sysname(device.get()))) checkFoundDevice(device.get());
        else retryUnreadable(device.get());
    } else if (std::strcmp(action, "remove") == 0) {
        checkLostDevice(device.get());
    }
}

void linuxZevozozuDeviceManager::checkFoundDevice(udev_device* device) {
    const char* sysname = udev_device_get_sysname(device);
    if (!isMouseNode(sysname)) return;
    const bool mouseNode = std::strncmp(sysname, "mouse", 5) == 0;

    if (currentDebugLevel() > 1) printUdevDevice(device);

    std::unique_ptr<linuxZevozozuDeviceData> record(new linuxZevozozuDeviceData(this));
    if (mouseNode) {
        fillDevInfo(device, record.get());
    } else {
        record->uri = uriFromDevice(device);
        record->vendor = "Virtual";
        record->product = "Mice";
    }
    udev_device* node = record->evDevice ? record->evDevice.get() : device;
    const char* nodePath = udev_device_get_devnode(node);
    record->devicePath = nodePath ? nodePath : "";
    record->readsEvents = record->evDevice != nullptr;
    if (record->readsEvents) {
        record->detectedFrequency = detectedFrequencyOf(record->evDevice.get());
    }
    record->evDevice.reset();

    // Reported by both the enumeration and the monitor, or an "add" of a
    // device that is still attached.
    if (isRegistered(record->devicePath)) return;

    const char* finder = udev_device_get_syspath(device);
    record->fd = open(record->devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (record->fd < 0) {
        const int error = errno;
        rememberUnreadable(*record, finder ? finder : "", errnoText(error),
                           unreadableNodeMessage(record->devicePath, error));
        return;
    }
    if (record->readsEvents) {
        // The kernel stamps events with the descriptor's clock: ask for the wall clock, that of
        // TimeStamp::now(), rather than rely on the default. A refusal (emulated nodes answer
        // ENOTTY, so do old kernels) leaves the default, which is that clock too.
        int clock = CLOCK_REALTIME;
        static_cast<void>(ioctl(record->fd, EVIOCSCLOCKID, &clock));
    }

    // The reader first, so that a device whose reader cannot start (out of
    // descriptors or threads) is never registered: no device binds to it and
    // it is listed with the unreadable ones, and a later arrival may succeed.
    record->stopFd = eventfd(0, EFD_CLOEXEC);
    const int failed = record->stopFd < 0
                           ? errno
                           : pthread_create(&record->thread, nullptr, checkReports, record.get());
    if (failed) {
        close(record->fd);
        record->fd = -1;
        rememberUnreadable(*record, finder ? finder : "", "reader could not start: " +
                                                              errnoText(failed),
                           readerFailureMessage(record->devicePath, failed));
        return;
    }
    record->threadStarted = true;
    unreadableFinders.erase(record->devicePath);

    linuxZevozozuDeviceData* registered = record.release();  // the manager owns it now
    registerDevice(registered->devicePath, registered);
    {
        std::lock_guard<std::mutex> lock(registered->startMutex);
        registered->registered = true;
    }
    registered->startSignal.notify_one();
}

void linuxZevozozuDeviceManager::fillDevInfo(udev_device* device, linuxZevozozuDeviceData* record) {
    udev_device* usbDevice =
        udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    if (usbDevice) {
        record->vendor = attributeOr(usbDevice, "manufacturer", "???");
        record->product = attributeOr(usbDevice, "product", "???");
        record->vendorID = hexAttribute(usbDevice, "idVendor");
        record->productID = hexAttribute(usbDevice, "idProduct");
        record->evDevice.reset(findEvDev(udevContext.get(), device));
        record->uri = uriFromDevice(record->evDevice ? record->evDevice.get() : device);
        return;
    }
    udev_device* inputDevice = udev_device_get_parent(device);
    if (!inputDevice) return;
    record->vendorID = hexAttribute(inputDevice, "id/vendor");
    record->productID = hexAttribute(inputDevice, "id/product");
    record->product = attributeOr(inputDevice, "name", "???");
    record->evDevice.reset(findEvDev(udevContext.get(), device));
    if (!outputsRelative(device)) {
        // A touchpad: the kernel's mouse node turns its motion into packets.
        record->evDevice.reset();
        record->uri = uriFromDevice(device);
        return;
    }
    record->uri = uriFromDevice(record->evDevice ? record->evDevice.get() : device);
}

void linuxZevozozuDeviceManager::rememberUnreadable(const linuxZevozozuDeviceData& record,
                                                    const std::string& finderSyspath,
                                                    const std::string& reason,
                                                    const std::string& message) {
    UnreadableDevice entry;
    entry.descriptor = record;
    entry.reason = reason;
    unreadableFinders[record.devicePath] = finderSyspath;
    if (recordUnreadable(record.devicePath, entry)) std::cerr << message << std::endl;
}

void linuxZevozozuDeviceManager::dropUnreadable(const std::string& node) {
    unreadableFinders.erase(node);
    ZevozozuDeviceManager::forgetUnreadable(node);
}

void linuxZevozozuDeviceManager::retryUnreadable(udev_device* device) {
    const char* node = udev_device_get_devnode(device);
    if (!node) return;
    auto found = unreadableFinders.find(node);
    if (found == unreadableFinders.end()) return;
    // The discovery starts again from the device that chose this node.
    linuxUdevDevicePtr finder(
        udev_device_new_from_syspath(udevContext.get(), found->second.c_str()));
    if (finder) checkFoundDevice(finder.get());
}

void linuxZevozozuDeviceManager::checkLostDevice(udev_device* device) {
    const char* node = udev_device_get_devnode(device);
    if (!node) return;
    // An unreadable device leaves with its node, or with the mouse node that
    // led to it.
    const char* syspath = udev_device_get_syspath(device);
    for (auto entry = unreadableFinders.begin(); entry != unreadableFinders.end();) {
        const std::string key = entry->first;
        const bool gone = key == node || (syspath && entry->second == syspath);
        ++entry;
        if (gone) dropUnreadable(key);
    }
    linuxZevozozuDeviceData* record;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // Not found: a mouse node whose record reads its event node, or the
        // event node of a touchpad read through its mouse node.
        auto found = records().find(node);
        if (found == records().end()) return;
        record = static_cast<linuxZevozozuDeviceData*>(found->second);
        unSeizeDevice(record);
    }
    stopReader(record);
}

void linuxZevozozuDeviceManager::stopReader(linuxZevozozuDeviceData* record) {
    if (!record->threadStarted) {
        // No reader to clean up after its device: do it here.
        cleanup_handler(record);
        return;
    }
    const pthread_t thread = record->thread;  // the record dies in the clean-up
    if (!requestStop(record->stopFd)) {
        std::perror("linuxZevozozuDeviceManager::checkLostDevice");
        return;
    }
    // The reader stops once it waits for input again, after any callback it
    // is running; waiting here means that once a removal is handled the
    // record is gone, so a device plugged in again is new.
    pthread_join(thread, nullptr);
}

// ---- Reader threads ----

void* linuxZevozozuDeviceManager::checkReports(void* argument) {
    auto* record = static_cast<linuxZevozozuDeviceData*>(argument);
    {
        std::unique_lock<std::mutex> lock(record->startMutex);
        record->startSignal.wait(lock, [record] { return record->registered; });
    }
    for (;;) {
        // After ENODEV the node stays readable and every read fails: wait
        // for the removal only, instead of spinning.
        const linuxWait input = checkDev(record->gone ? -1 : record->fd, record->stopFd);
        if (input == linuxWait::stopped) break;
        if (input == linuxWait::readable) record->manager->readable(record);
    }
    cleanup_handler(record);
    return nullptr;
}

namespace {

// EVIOCGKEY: the buttons held down, read back from an event node.
bool queryButtons(void* context, int* buttons) {
    const int fd = *static_cast<const int*>(context);
    unsigned char keys[KEY_MAX / 8 + 1] = {};
    if (ioctl(fd, EVIOCGKEY(sizeof(keys)), keys) < 0) return false;
    int state = 0;
    for (unsigned code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA}) {
        if (keys[code / 8] & (1u << (code % 8))) state |= linuxButtonBit(code);
    }
    *buttons = state;
    return true;
}

}  // namespace

void linuxZevozozuDeviceManager::readable(linuxZevozozuDeviceData* record) {
    // The read time, one for the whole batch, taken before the first read;
    // evdev frames also carry the kernel's time of each frame, and each
    // bound device takes the one its "clock" key asks for (dispatchReport).
    const TimeStamp::nanotime readTime = TimeStamp::now();
    unsigned char buffer[kReadBytes];
    for (;;) {
        const ssize_t count = read(record->fd, buffer, sizeof(buffer));
        if (count > 0) {
            record->frames.clear();
            if (record->readsEvents) {
                record->evdev.decode(buffer, static_cast<std::size_t>(count), record->frames,
                                     queryButtons, &record->fd);
            } else {
                record->ps2.decode(buffer, static_cast<std::size_t>(count), record->frames);
            }
            // The frames read go out before the read that looks for more:
            // a report does not wait for the system call that finds the node
            // empty (one read holds a whole batch as the kernel queued it).
            for (const linuxMotionFrame& frame : record->frames) {
                dispatchReport(record, readTime, frame.kernelTime, frame.dx, frame.dy,
                               frame.buttons);
            }
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        // EAGAIN ends the batch: nothing is left.
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // Anything else means the node will not deliver again: ENODEV (the
        // device is unplugged), or an end of file or an I/O error, which
        // would otherwise leave the node readable and the thread spinning.
        // The reader then only waits for its removal.
        if (count < 0 && errno != ENODEV)
            perror("linuxZevozozuDeviceManager::readable");
        else if (count == 0)
            std::cerr << "linuxZevozozuDeviceManager::readable: end of file on "
                      << record->devicePath << std::endl;
        record->gone = true;
        break;
    }
}

void linuxZevozozuDeviceManager::cleanup_handler(void* argument) {
    auto* record = static_cast<linuxZevozozuDeviceData*>(argument);
    // On the error stream: the application's standard output is its own (a tool's CSV, a
    // program's results), and this line is a diagnostic.
    std::cerr << "Called clean-up handler" << std::endl;
    linuxZevozozuDeviceManager* manager = record->manager;
    int fd;
    {
        // Grab requests on other threads look at fd under the lock: they
        // must never reach a closed (or reused) descriptor.
        std::lock_guard<std::mutex> lock(manager->stateMutex);
        fd = record->fd;
        record->fd = -1;
    }
    if (fd >= 0) close(fd);
    // Listeners, re-matching; the record is destroyed.
    manager->unregisterDevice(record->devicePath);
}

// ---- Grabs and bindings ----

namespace {

void requestGrab(int fd, int grab) {
    if (fd >= 0) ioctl(fd, EVIOCGRAB, grab);
}

}  // namespace

void linuxZevozozuDeviceManager::unSeizeDevice(linuxZevozozuDeviceData* record) {
    if (record->fd < 0) return;
    requestGrab(record->fd, 0);
    record->seizeCount = 0;
}

void linuxZevozozuDeviceManager::processMatching(ZevozozuDeviceData* data,
                                                 SystemZevozozuDevice* device) {
    auto* record = static_cast<linuxZevozozuDeviceData*>(data);
    auto* linuxDevice = dynamic_cast<linuxZevozozuDevice*>(device);
    if (!linuxDevice) return;
    if (linuxDevice->seize && record->seizeCount++ == 0) {
        if (record->fd < 0 || ioctl(record->fd, EVIOCGRAB, 1) != 0) {
            std::cerr << "linuxZevozozuDeviceManager::processMatching: could not seize the device"
                      << std::endl;
        }
    }
    // Every binding sets it, so that a device that moves from a USB mouse to
    // another device does not keep the mouse's rate.
    linuxDevice->detectedFrequency = record->readsEvents ? record->detectedFrequency : -1.0;
}

void linuxZevozozuDeviceManager::removeZevozozuDevice(SystemZevozozuDevice* device) {
    std::unique_lock<std::mutex> lock(stateMutex);
    waitUntilNotInCallback(device, lock);
    auto* record = static_cast<linuxZevozozuDeviceData*>(findDataForDevice(device));
    // Null once the device object is down to its base part (its second
    // removal, from the base destructor, which then finds it unbound).
    auto* linuxDevice = dynamic_cast<linuxZevozozuDevice*>(device);
    if (record && linuxDevice) {
        const auto& bound = record->zevozozuList;
        const bool isBound = std::find(bound.begin(), bound.end(), device) != bound.end();
        if (isBound && linuxDevice->seize) {
            if (record->seizeCount > 0 && --record->seizeCount == 0) requestGrab(record->fd, 0);
        } else if (isBound && record->seizeCount == 0) {
            requestGrab(record->fd, 0);  // harmless when nothing is grabbed
        }
    }
    detachZevozozuDevice(device);
}

}  // namespace travik
