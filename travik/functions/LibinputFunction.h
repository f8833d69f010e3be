// LibinputFunction ("libinput:?profile=adaptive&speed=0&dpi=1000"): the pointer acceleration
// of libinput, the input stack of today's Linux desktops (Wayland compositors, and the X
// server's libinput driver), for a mouse or a pointing stick.
//
// Units: counts of the device in; out, libinput's accelerated deltas, which the compositor
// takes as pixels of its logical coordinate space. The device's counts per inch and the
// display's pixels per inch play no part: libinput knows the resolution only from the "dpi"
// key (its MOUSE_DPI udev property; 1000 without one), and does not know the display.
//
// Time: each report's time stamp, in whole microseconds (nanoseconds floored), is the time the
// filter sees; libinput takes the kernel's time of the report. TimeStamp::undef reads the
// clock instead (TimeStamp::now, wall clock), which makes the output depend on when the call
// happens. Adaptive and pointing-stick filters use the time; flat never; custom for the
// interval between reports.
//
// Ownership and threads as TransferFunction: input and output are kept, not owned, and not
// used; one stream of events per function.

#ifndef TRAVIK_FUNCTIONS_LIBINPUTFUNCTION_H
#define TRAVIK_FUNCTIONS_LIBINPUTFUNCTION_H

#include <memory>

#include "travik/functions/TransferFunction.h"

namespace travik {

namespace detail {
class LibinputFilter;
}  // namespace detail

class LibinputFunction : public TransferFunction {
public:
    // Reads uri.query: "profile" ("adaptive", "flat", "custom"), "speed" (double, -1 ... 1),
    // "dpi" (int; 0 or less means 1000), "trackers" (int, 2 ... 16), "points" (comma-separated
    // output speeds, units per ms, 2 ... 64 values in 0 ... 10000) and "step" (double, input
    // speed between points, units per ms, above 0 and at most 10000) for "custom", "device"
    // ("mouse", "pointingstick") and "multiplier" (double, above 0; pointing sticks); defaults
    // in the README table "Schemes and keys" (functionSchemes(), FunctionSchemes.h). Never
    // throws: each unusable value is one line on the standard error stream naming it, and then
    // a speed or trackers outside the range is clamped into it, a NaN speed, an unknown profile
    // or device and a multiplier not above 0 take the default, and a curve that libinput would
    // refuse gives its fallback, the identity (points 0,1 at step 1). input and output are
    // kept, not owned.
    LibinputFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

    // A fresh filter (history, previous velocity, custom curve times) and no remainders.
    void clearState() override;
    // The whole pixels of the running sum of applyd's deltas, per axis: floor of the remainder
    // plus the delta, the fraction (in [0, 1)) carried to the next call, as the X server keeps
    // the pointer's sub-pixel position. Beyond the int range the output saturates and the
    // remainder is 0.
    void applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;
    // libinput's accelerated delta of the report. (0, 0), a report with buttons only, gives
    // (0, 0) and leaves the filter as it was: libinput never filters an empty frame.
    void applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;
    // 'libinput:?profile=..&speed=..&dpi=..&trackers=..&points=..&step=..&device=..&multiplier=..'
    // with the values in use (after clamping and fallbacks); not expanded, only those that
    // differ from the defaults. Doubles are written with 17 significant digits, so that they
    // load back to the same bits.
    URI getURI(bool expanded = false) const override;

    ~LibinputFunction() override;

private:
    std::unique_ptr<detail::LibinputFilter> filter;
    double remainderX;  // pixels carried to the next applyi, x axis
    double remainderY;  // pixels carried to the next applyi, y axis
};

}  // namespace travik

#endif
