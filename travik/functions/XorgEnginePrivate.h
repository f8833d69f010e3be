// The engine behind XorgFunction: one X server's acceleration routines with
// the normalisation and the clock they see. XorgFunction reads the URI,
// keeps the time origin and builds one engine; the engine does the rest.
// Two engines, each made by its function below.
//
// Private to the library's implementation files (not installed).

#ifndef TRAVIK_FUNCTIONS_XORGENGINEPRIVATE_H
#define TRAVIK_FUNCTIONS_XORGENGINEPRIVATE_H

#include <memory>

#include "travik/foundation/TimeStamp.h"

namespace travik {
namespace detail {

// TransferFunction's "normalize" rules for the function that owns the
// engine: counts as counts of a 400 counts-per-inch device, pixels of a 96
// pixels-per-inch display as pixels of the output display.
class XorgNormalization {
public:
    // The int forms (truncated, saturating).
    virtual void normalizeInput(int* dx, int* dy) const = 0;
    virtual void normalizeOutput(int* dx, int* dy) const = 0;
    // Their factors, for real values.
    virtual double inputFactor() const = 0;
    virtual double outputFactor() const = 0;

protected:
    ~XorgNormalization() = default;
};

// What an "xorg" URI configures (README.md, "X.org acceleration").
struct XorgSettings {
    int num;
    int den;
    int threshold;               // counts ("thr")
    int scheme;                  // 0 no-op, 1 predictable, 2 lightweight
    int profile;                 // predictable profile number, -1 ... 7
    float velocityScaling;       // "cm"
    float constantAcceleration;  // "ca"
    float minimumAcceleration;   // "ma"
    // "normalize": the rules, not owned (they outlive the engine); null
    // leaves counts and pixels unscaled.
    const XorgNormalization* normalization;
};

// One server's routines. An engine serves one caller at a time.
class XorgEngine {
public:
    virtual ~XorgEngine() = default;

    // Back to the state after construction (velocity history, remainders,
    // running sums).
    virtual void clearState() = 0;

    // One event of dx, dy counts at t (ns) for a clock started at origin
    // (ns; t itself for the first event, so that it is at 0 ms): the whole
    // pixels it moves.
    virtual void applyi(int dx, int dy, TimeStamp::nanotime origin, TimeStamp::nanotime t,
                        int* dxPixels, int* dyPixels) = 0;
    // The same event in real pixels. By default applyi's whole pixels, for
    // routines that know only whole counts.
    virtual void applyd(int dx, int dy, TimeStamp::nanotime origin, TimeStamp::nanotime t,
                        double* dxPixels, double* dyPixels) {
        int x = 0;
        int y = 0;
        applyi(dx, dy, origin, t, &x, &y);
        *dxPixels = x;
        *dyPixels = y;
    }
};

// The older server's routines: one emulated device record made by
// createDevice (PointerAcceleration.h), driven with whole counts and the
// elapsed time truncated to whole milliseconds; clearState makes a fresh
// device (XorgDeviceRecordEngine.cpp).
std::unique_ptr<XorgEngine> makeDeviceRecordEngine(const XorgSettings& settings);

// The X server 1.21's routines: Xorg121Acceleration on real counts and the
// server's millisecond clock; applyd returns its real values (NaN gives 0),
// applyi the whole pixels crossed by running sums of them (Xorg121Engine.cpp).
std::unique_ptr<XorgEngine> makeXorg121Engine(const XorgSettings& settings);

}  // namespace detail
}  // namespace travik

#endif
