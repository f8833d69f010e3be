// ZevozozuDeviceManager: the single object that knows which zevozozu devices
// are attached, which system devices (SystemZevozozuDevice) want them, and who
// wants to hear of devices arriving and leaving.
//
// The class is platform-independent and abstract: a platform subclass (on
// Linux linuxZevozozuDeviceManager) discovers devices, reads their reports and
// calls registerDevice, unregisterDevice and dispatchReport. This class keeps
// the records, tells the listeners, binds waiting system devices to attached
// devices ("matching") and hands reports to the bound devices' callbacks.
// Devices that the platform finds but cannot use (a node it may not open)
// are kept apart, with the reason: they are listed by unreadableDevices()
// only, and take no part in the rest.
//
// Threads and locking
// -------------------
// Three kinds of thread meet here: application threads (get, listeners,
// construction and destruction of system devices, reading the descriptors),
// the platform's event thread (arrivals, removals) and one reader thread per
// attached device (reports, and the unregistering of its device). One mutex,
// stateMutex, guards all the shared state: the containers below, every
// record's zevozozuList and callback marker, and the binding and callback
// fields of every system device. It is never held while a listener or a
// zevozozu callback runs: those may call back into the manager (create or
// destroy system devices, add or remove listeners) from any thread.
//
// Running user code without the lock needs two guarantees, kept with the
// condition variable callbackFinished:
// - removeDeviceUpdateCallback returns only when the removed listener runs
//   on no other thread, and a listener is never called after its removal;
// - removeZevozozuDevice (a system device's destructor) and
//   setZevozozuCallback return only when the device's callback runs on no
//   other thread, and a removed device's callback is never called again.
// A listener or callback may remove itself (or its own device) on its own
// thread without waiting. Two pieces of user code that run at the same
// moment on two threads must not each remove the other: each would wait
// for the other to finish.

#ifndef TRAVIK_INPUT_ZEVOZOZUDEVICEMANAGER_H
#define TRAVIK_INPUT_ZEVOZOZUDEVICEMANAGER_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "travik/foundation/TimeStamp.h"
#include "travik/foundation/URI.h"
#include "travik/input/UnreadableDevice.h"
#include "travik/input/ZevozozuDeviceDescriptor.h"

namespace travik {

class SystemZevozozuDevice;

// A listener: called with the context given to addDeviceUpdateCallback, the
// descriptor of the device and true when it arrives, false when it leaves.
// Arrivals are told on the platform's event thread, removals on the reader
// thread of the leaving device. The descriptor lives for the call only. It
// must not throw: it runs on library threads, where nothing could catch it.
typedef void (*DeviceUpdateCallback)(void* context, const ZevozozuDeviceDescriptor& descriptor,
                                     bool wasAdded);

class ZevozozuDeviceManager {
public:
    // The manager's record of one attached device: its descriptor followed by
    // the system devices bound to it. The platform extends and allocates it;
    // the manager owns and destroys it from registerDevice on.
    struct ZevozozuDeviceData : public ZevozozuDeviceDescriptor {
        // Bound system devices, in binding order. Guarded by stateMutex.
        std::list<SystemZevozozuDevice*> zevozozuList;
        // The device whose callback dispatchReport is running now for this
        // record (null when none, or when that device was removed by its own
        // callback), and the thread running it. Guarded by stateMutex.
        SystemZevozozuDevice* deviceInCallback = nullptr;
        std::thread::id callbackThread;

        virtual ~ZevozozuDeviceData();
    };

    // A registered listener: ordered by context (as an address), then by
    // function.
    struct CallbackInfo {
        DeviceUpdateCallback function;
        void* context;
        bool operator<(const CallbackInfo& other) const;
        bool operator==(const CallbackInfo& other) const {
            return function == other.function && context == other.context;
        }
    };

    // The single manager. The first call creates the platform's manager (on
    // Linux a linuxZevozozuDeviceManager, which starts device discovery);
    // concurrent first calls wait for that one construction. Construction
    // errors propagate and leave no manager, so a later call tries again.
    // The library never destroys the manager. Any thread.
    static ZevozozuDeviceManager* get();

    // Registers a listener (function, context); a pair already registered is
    // left as it is. Devices already attached are not told to it. Any thread,
    // listeners and callbacks included.
    void addDeviceUpdateCallback(DeviceUpdateCallback function, void* context);
    // Removes the pair if it is registered. On return the listener is not
    // running on any other thread and will not be called again (a listener
    // may remove itself while it runs). Any thread.
    void removeDeviceUpdateCallback(DeviceUpdateCallback function, void* context);

    // For an "any" URI with optional "vendor" and "product": the URI of the
    // first attached device, in descriptor order, whose identifiers fit (both
    // given: both equal; one given: that one; none: the first device). The
    // URI itself when no device fits or none is attached. A URI of another
    // scheme is returned unchanged after a message on stderr. Any thread.
    URI anyToSpecific(const URI& uri) const;
    // The URI generalized (user, password, query, fragment emptied), with
    // only its "vendor" and "product" arguments appended again, in decimal.
    URI generalizeAny(const URI& uri) const;
    // The URI generalized; what a specific system device matches on.
    virtual URI generalizeSpecific(const URI& uri) const;

    // Called by a system device's constructor: the device becomes a
    // candidate and matching runs at once. If the manager's debug level was
    // 0 and the device's is not, every attached device is listed on stderr;
    // the manager's level then becomes the higher of the two. Any thread.
    virtual void addZevozozuDevice(SystemZevozozuDevice* device);
    // Called by a system device's destructor: the device leaves the
    // candidates and its bound device. Returns once its callback runs on no
    // other thread; its callback is never called again. Calling it again for
    // a removed device does nothing. Any thread.
    virtual void removeZevozozuDevice(SystemZevozozuDevice* device);

    // Read access to the descriptors of the attached devices (for the Java
    // bindings): their number, and a copy of all of them in order of their
    // URI texts. Any thread.
    std::size_t getDescriptorCount() const;
    std::vector<ZevozozuDeviceDescriptor> getDescriptors() const;

    // The devices found but not attached because they cannot be used (on
    // Linux: their node could not be opened, say for want of permission, or
    // their reader thread could not start),
    // each with its reason, in order of their URI texts. They are none of
    // the attached devices: never told to listeners, never bound to a system
    // device (an "any" device goes on waiting for a device it can read), not
    // counted by getDescriptorCount nor listed by getDescriptors. The
    // platform tries again when the system reports a change of the device
    // (on Linux a udev "add" or "change" event of its node): a device leaves
    // this list when that attaches it, or when it is removed. Any thread.
    std::vector<UnreadableDevice> unreadableDevices() const;

    // Empties the containers; destroys neither records nor system devices.
    virtual ~ZevozozuDeviceManager();

    ZevozozuDeviceManager(const ZevozozuDeviceManager&) = delete;
    ZevozozuDeviceManager& operator=(const ZevozozuDeviceManager&) = delete;

protected:
    ZevozozuDeviceManager();

    // ---- For the platform subclass ----

    // A device was attached: stores the record under key (a present key is
    // overwritten: the platform registers a key once), tells the listeners,
    // runs matching and, at a debug level above 0, lists the device. The
    // manager owns data from now on. Called without stateMutex.
    void registerDevice(std::string key, ZevozozuDeviceData* data);
    // A device is gone: tells the listeners (on the calling thread), returns
    // its bound system devices to the candidates (inactive), lists it at a
    // debug level above 0, destroys the record and matches again. False when
    // no record has that key (no listener is called). Called without
    // stateMutex.
    bool unregisterDevice(std::string key);
    // The platform found a device that it cannot use: remembers it under key
    // (the key a record of it would have), replacing an entry of that key.
    // True unless that key was remembered with the same reason already, so
    // that the platform tells people once per device and reason, not at
    // every retry. Neither listeners nor matching take notice. Called without
    // stateMutex.
    bool recordUnreadable(const std::string& key, const UnreadableDevice& device);
    // Forgets the device under key; false when none was remembered. (A
    // registerDevice of that key forgets it too.) Called without stateMutex.
    bool forgetUnreadable(const std::string& key);
    // Whether a record is registered under key. Any thread.
    bool isRegistered(const std::string& key) const;
    // The manager's debug level (the highest of the system devices added so
    // far). Any thread.
    int currentDebugLevel() const;

    // Hands one report to every system device bound to the record, in
    // binding order: registerTimestamp(time), then its callback if it has
    // one, with the buttons that device reports (its "buttons" key). The
    // time is the report's own, frameTime (the time the node gave the frame),
    // for a device whose "clock" asks for it, and readTime (when the reader
    // read the frame) for the others and whenever frameTime is
    // TimeStamp::undef (a node that gives none). Called on the record's
    // reader thread without stateMutex; the callbacks run without it.
    void dispatchReport(ZevozozuDeviceData* data, TimeStamp::nanotime readTime,
                        TimeStamp::nanotime frameTime, int dx, int dy, int buttons);

    // The first record, in key order, whose uri equals the device's uri (all
    // nine members); null if none. Caller holds stateMutex.
    ZevozozuDeviceData* findDataForDevice(SystemZevozozuDevice* device);
    // Writes one line describing the record to stderr: "+ " (bound devices)
    // or two spaces when added, "- " when removed, then
    // 'uri [vend:0x<hex>, prod:0x<hex> - vendor product]'. Caller holds
    // stateMutex.
    void printDeviceInfo(ZevozozuDeviceData* data, bool added);
    // The platform's reaction to a new binding of device to data. Called
    // with stateMutex held (it must not call user code or take stateMutex).
    virtual void processMatching(ZevozozuDeviceData* data, SystemZevozozuDevice* device) = 0;

    // Building blocks for a platform override of removeZevozozuDevice, which
    // holds stateMutex through both: waitUntilNotInCallback returns when the
    // device's callback runs on no other thread (releasing the lock while it
    // waits); detachZevozozuDevice is the base removal proper.
    void waitUntilNotInCallback(SystemZevozozuDevice* device, std::unique_lock<std::mutex>& lock);
    void detachZevozozuDevice(SystemZevozozuDevice* device);

    // The records, by the platform's key (Linux: the node path). Guarded by
    // stateMutex (the platform reads it only under the lock).
    const std::map<std::string, ZevozozuDeviceData*>& records() const { return devices; }

    // The lock of all shared state (see the top of this file), and the
    // condition signalled whenever a listener or a zevozozu callback returns.
    mutable std::mutex stateMutex;
    std::condition_variable callbackFinished;

private:
    friend class SystemZevozozuDevice;

    // Internal steps; all are called with stateMutex held through lock.
    void callCallbackFunctions(std::unique_lock<std::mutex>& lock,
                               const ZevozozuDeviceDescriptor& descriptor, bool wasAdded);
    void addDescriptor(std::unique_lock<std::mutex>& lock,
                       const ZevozozuDeviceDescriptor& descriptor);
    void removeDescriptor(std::unique_lock<std::mutex>& lock,
                          const ZevozozuDeviceDescriptor& descriptor);
    void convertAnyCandidates();
    void activateDevice(SystemZevozozuDevice* device, ZevozozuDeviceData* data);
    void matchCandidates();
    URI anyToSpecificLocked(const URI& uri) const;
    bool callbackRunsElsewhere(SystemZevozozuDevice* device) const;

    // All guarded by stateMutex.
    std::map<std::string, ZevozozuDeviceData*> devices;  // attached devices by key
    std::set<ZevozozuDeviceDescriptor> descriptors;      // their descriptors, by URI text
    std::set<CallbackInfo> callbackInfos;                // the listeners
    std::list<SystemZevozozuDevice*> candidates;         // waiting system devices
    int debugLevel;                                      // highest level of the added devices
    // Listeners being called now, with the thread calling each.
    std::vector<std::pair<CallbackInfo, std::thread::id>> runningListeners;
    // Devices found but not attached, by the key their record would have.
    // Guarded by stateMutex, like the containers above.
    std::map<std::string, UnreadableDevice> unreadable;

    // The single manager; written once, inside the once-only creation.
    static std::atomic<ZevozozuDeviceManager*> singleManager;
};

}  // namespace travik

#endif
