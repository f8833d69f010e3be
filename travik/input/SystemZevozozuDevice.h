// SystemZevozozuDevice: the base of every zevozozu device that stands for real
// hardware. It opens nothing itself: it keeps the settings of its URI, joins
// the device manager and waits to be bound to an attached device, whose
// reports then reach its callback. When the hardware goes away the object
// stays valid, becomes inactive and is bound again when a fitting device is
// attached.
//
// Two forms:
// - specific, the URI of one attached device as the manager reports it
//   (input:/dev/input/event5?cpi=800): it matches the device whose URI equals
//   its own without user, password, query and fragment;
// - "any", optionally with "vendor" and "product" (any:?vendor=0x1234): it
//   matches the first attached device, in URI-text order, whose identifiers
//   fit, and is matched afresh whenever the set of devices changes.
//
// Settings read from the URI: "cpi" (double, counts per inch), "hz" (double,
// reports per second), "buttons" (int: 5 reports the side and extra buttons
// too, as 8 and 16; any other value the three of the callback's contract),
// "clock" (text: "kernel", the default, or "read"; which time stamp the
// reports carry, see linuxZevozozuDevice), "debugLevel" (int; above 0 the
// manager lists devices on stderr), and for the "any" form "vendor" and
// "product" (int, any base).
//
// Every frame of the bound device is a report, also one that changes none of
// the buttons this device reports and carries no motion (a wheel turn, or a
// side button with "buttons" 3): it comes as a report of zero motion with the
// buttons unchanged.
// Objects are made by the platform class (linuxZevozozuDevice), normally
// through ZevozozuDevice::create.

#ifndef TRAVIK_INPUT_SYSTEMZEVOZOZUDEVICE_H
#define TRAVIK_INPUT_SYSTEMZEVOZOZUDEVICE_H

#include <atomic>
#include <string>

#include "travik/foundation/URI.h"
#include "travik/input/ZevozozuDevice.h"

namespace travik {

class ZevozozuDeviceManager;

class SystemZevozozuDevice : public ZevozozuDevice {
public:
    // Whether the object is bound to an attached device. Any thread.
    bool isActive() const override;
    // Identity of the bound device (of the last one after it left; before
    // any binding, the "vendor" and "product" of an "any" URI, else 0 and
    // empty names). Any thread.
    int getVendorID() const override;
    std::string getVendor() const override;
    int getProductID() const override;
    std::string getProduct() const override;

    // "cpi" when above 0; otherwise *defaultValue when given; otherwise 400.
    double getResolution(double* defaultValue = nullptr) const override;
    // "hz" when above 0; otherwise the rate estimated from the report
    // intervals when there is one; otherwise *defaultValue when given;
    // otherwise 125. Reports per second.
    double getUpdateFrequency(double* defaultValue = nullptr) const override;

    // The configuration: the current uri (the bound device's URI for a bound
    // "any" object, its any: URI while unbound), or with crossplatform the
    // "any" URI with "vendor" and "product" (a specific object appends the
    // bound device's non-zero "vendor" and "product" instead); then
    // "debugLevel", "cpi" and "hz", each when expanded or set, and "buttons"
    // (3 or 5) when expanded or 5. Any thread.
    URI getURI(bool expanded = false, bool crossplatform = false) const override;

    // Stores the callback and its context; the next report of the bound
    // device goes to them. On return the previous callback runs on no other
    // thread. The callback runs on the reader thread of the bound device
    // (see ZevozozuDeviceManager for what it may do). Any thread.
    void setZevozozuCallback(ZevozozuCallback callback, void* context) override;
    // Stores the level; the manager reads it only when the object is added.
    void setDebugLevel(int level) override;

    // Leaves the manager: on return the callback runs nowhere and is never
    // called again. A callback or listener may destroy its own device.
    ~SystemZevozozuDevice() override;

protected:
    // Reads the settings and the form; obtains the manager (its first use
    // starts device discovery) but does not join it: the platform class does.
    explicit SystemZevozozuDevice(URI uri);

    // The single manager; never destroyed.
    ZevozozuDeviceManager* const manager;

    // Settings and binding. "Guarded" fields are guarded by the manager's
    // stateMutex; the others are fixed once the constructor returns.
    URI uri;                   // guarded: what the manager matches on
    URI anyURI;                // fixed: "any" form generalized, empty for the specific form
    double resolution;         // fixed: counts per inch, -1 when unset
    double updateFrequency;    // fixed: reports per second, -1 when unset
    int reportedButtons;       // fixed: the button bits the callback gets (7, or 31 with 5)
    bool kernelTime;           // fixed: reports carry the node's frame time ("clock" not "read")
    int vendorID;              // guarded
    int productID;             // guarded
    int debugLevel;            // guarded
    ZevozozuCallback callback;  // guarded
    void* callbackContext;     // guarded
    std::string vendor;        // guarded
    std::string product;       // guarded
    // Written under stateMutex; atomic so that isActive needs no lock.
    std::atomic<bool> active;

private:
    friend class ZevozozuDeviceManager;
};

}  // namespace travik

#endif
