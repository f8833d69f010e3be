// ZevozozuDevice: the abstract input device, reporting relative motion in
// device counts and the button state to one registered callback.
//
// Devices are made from a URI by ZevozozuDevice::create. Transfer functions
// ask a device for its resolution (counts per inch) and update frequency
// (reports per second). The base class keeps a histogram of the intervals
// between reports, from which a device whose report rate is not configured
// estimates it.
//
// Threads: create, idle and the queries of the base class may be called from
// any thread; each device class says which of its own operations may run
// beside its reports (DummyZevozozuDevice: one thread at a time;
// SystemZevozozuDevice: any thread).

#ifndef TRAVIK_INPUT_ZEVOZOZUDEVICE_H
#define TRAVIK_INPUT_ZEVOZOZUDEVICE_H

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "travik/foundation/TimeStamp.h"
#include "travik/foundation/URI.h"
#include "travik/foundation/URICheck.h"

namespace travik {

// Receives one motion report: the context given to setZevozozuCallback
// (passed back unchanged), the report time in nanoseconds since the epoch,
// the displacement in device counts since the previous report (dx grows to
// the right, dy downwards, as the Linux input layer reports them) and the
// buttons held down (bit set: 1 left, 2 right, 4 middle; a system device
// whose URI sets "buttons" to 5 adds 8 side and 16 extra). A report may carry
// no motion and no button change (a wheel turn): it is a report all the same,
// of zero motion. Called on the
// thread that delivers the device's reports (a library thread for system
// devices). It must not throw: nothing on that thread could catch it.
typedef void (*ZevozozuCallback)(void* context, TimeStamp::nanotime timestamp,
                                 int dx, int dy, int buttons);

class ZevozozuDevice {
public:
    // Makes a device from its URI text; the caller owns the result and
    // deletes it through the virtual destructor. An empty text, or one that
    // contains "default:" anywhere, is replaced by the environment variable
    // ZEVOZOZU_DEVICE (empty when unset); a text that is still empty becomes
    // "any:?debugLevel=1". Schemes (exact case): "dummy" makes a
    // DummyZevozozuDevice; "any" and "input" make the platform's system
    // device (SystemZevozozuDevice). Any other scheme throws
    // std::runtime_error 'Unsupported zevozozu device: "<text>"' (the text
    // after the default rules); constructor errors propagate. The schemes
    // and their keys: zevozozuDeviceSchemes() (DeviceSchemes.h), the README
    // table "Schemes and keys".
    // Without a URICheck the check is lenient: problems in the text (an
    // unknown key, a value that does not read as its type or is out of
    // range; URICheck.h) are each written as one warning line on stderr.
    static ZevozozuDevice* create(std::string uri);
    // As above, the text checked as check says: URICheck::strict throws
    // std::invalid_argument naming the scheme, the key and the value
    // before anything is made.
    static ZevozozuDevice* create(std::string uri, URICheck check);
    // As above; a null pointer counts as the empty text.
    static ZevozozuDevice* create(const char* uri);
    static ZevozozuDevice* create(const char* uri, URICheck check);

    // Suspends the calling thread for the given number of milliseconds (0 or
    // less returns at once); reports keep arriving on their own thread.
    static void idle(int milliseconds);

    // Whether the device is currently delivering reports. Base: true.
    virtual bool isActive() const;
    // USB-style vendor number. Base: 0.
    virtual int getVendorID() const;
    // Vendor name. Base: "???".
    virtual std::string getVendor() const;
    // USB-style product number. Base: 0.
    virtual int getProductID() const;
    // Product name. Base: "???".
    virtual std::string getProduct() const;
    // Resolution in counts per inch. defaultValue, when not null, points to
    // the value to return when the device cannot tell.
    virtual double getResolution(double* defaultValue = nullptr) const = 0;
    // Reports per second; defaultValue as for getResolution.
    virtual double getUpdateFrequency(double* defaultValue = nullptr) const = 0;
    // The device's configuration. expanded writes every setting, otherwise
    // only those that differ from their defaults; crossplatform asks for a
    // description independent of the platform (ignored by devices without
    // such a notion). The text form loads back into an equivalent device.
    virtual URI getURI(bool expanded = false, bool crossplatform = false) const = 0;
    // Registers the single callback and its context (replacing any earlier
    // one). The callback runs on the report thread.
    virtual void setZevozozuCallback(ZevozozuCallback callback, void* context) = 0;
    // Diagnostics level. Base: does nothing.
    virtual void setDebugLevel(int level);
    // Writes a description of the device to out. Base: does nothing.
    virtual void debug(std::ostream& out) const;

    virtual ~ZevozozuDevice();

    ZevozozuDevice(const ZevozozuDevice&) = delete;
    ZevozozuDevice& operator=(const ZevozozuDevice&) = delete;

protected:
    // Empty histogram, lastTimestamp 0.
    ZevozozuDevice();

    // Feeds the report-interval histogram with the time of one report. Called
    // once per report, before the callback, on the report thread (the only
    // writer of the histogram).
    //
    // Interval classes, in microseconds (difference truncated toward zero):
    //   0: > 14000 (a pause; also the first report)   1: 6000 < d <= 14000
    //   2: 3000 < d <= 6000    3: 1500 < d <= 3000    4: 0 < d <= 1500
    // An interval of 0 or less is counted nowhere. A difference of time
    // stamps beyond the 64-bit range (e.g. undef after a real time) counts as
    // a pause when the new time is later and nowhere when it is earlier.
    void registerTimestamp(TimeStamp::nanotime timestamp);

    // The report rate in hertz (1000, 500, 250 or 125) estimated from the
    // histogram, or -1.0 when there is no estimate: at least 25 intervals of
    // classes 1 to 4 are needed, then the first of these tests that passes
    // decides: class 4 share > 0.1 gives 1000, class 3 > 0.2 gives 500,
    // class 2 > 0.3 gives 250, class 1 > 0.4 gives 125. Any thread.
    double estimatedUpdateFrequency() const;

    // Histogram of report intervals (classes above) and the previous report
    // time. Written only by the report thread; other threads may read them
    // while they change. Relaxed atomics suffice: each counter is read
    // whole, and an estimate from counters of slightly different moments is
    // acceptable, so no ordering between them is needed. Never reset.
    std::atomic<std::uint64_t> intervalCounts[5];
    std::atomic<TimeStamp::nanotime> lastTimestamp;
};

}  // namespace travik

#endif
