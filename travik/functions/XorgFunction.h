// XorgFunction ("xorg:classic?num=2&den=1&thr=4"): the pointer acceleration
// of the X.org server, emulated. The function owns one emulated device
// (PointerAcceleration.h), hands it each event's counts with the time in
// whole milliseconds since the first event it saw, and returns the counts as
// the device's scheme routine leaves them.
//
// The opaque part of the URI names the scheme or the predictable scheme's
// profile (compared exactly; anything else, or nothing, is the predictable
// scheme with the classic profile):
//   "noop" scheme 0 (counts unchanged), "lightweight" scheme 2 (threshold
//   acceleration); the profiles of the predictable scheme 1: "none" -1,
//   "classic" 0, "devicespecific" 1 (none is stored, so it stays classic),
//   "polynomial" 2, "smoothlinear" 3, "simple" 4, "power" 5, "linear" 6,
//   "smoothlimited" 7.
//
// Query keys (missing keys keep the default; values are not validated):
//   "num" (int, 2), "den" (int, 1): the acceleration factor num/den. A den of
//       0 (an undefined factor) switches acceleration off as a num of 0 does:
//       the counts pass unchanged (apart from normalisation); the predictable
//       scheme still tracks the velocity.
//   "thr" (int, 4): threshold (lightweight: of |dx| + |dy|, 0 meaning a
//       factor growing with the distance; predictable: a profile parameter).
//   "normalize" (bool, false): counts are first expressed as counts of a 400
//       counts-per-inch device, and the results scaled up to the display's
//       pixels per inch over 96 when that is above 1.
//   "cm" (float, 10): velocity scaling; "ca" (float, 1): constant
//       acceleration, multiplies velocities and outputs; "ma" (float, 1):
//       minimum acceleration factor (predictable scheme only).
//   "server" (text, absent): the X server whose routines run. Absent or
//       empty: the older server's routines (PointerAcceleration.h,
//       PredictableAcceleration.h), as described everywhere else in this
//       header. "1.21": the current server's (CurrentServerAcceleration.h);
//       the names and every other key keep their meaning (cm, ca, ma are
//       read as floats and widened, which is how the server holds them: ca
//       of "constant deceleration D" is the float nearest 1/D). Any other
//       value prints 'XorgFunction: unknown server "<value>", using the
//       older server's routines' on the standard error stream and then does
//       just that.
// Any value is safe: results beyond the int range saturate at INT_MIN or
// INT_MAX, and a NaN result (for example from "ca=nan") gives 0 counts.
//
// With "server=1.21" three things differ, by choice, from the older
// routines, which only know whole counts:
// - applyd returns the real accelerated values of the current server's
//   scheme (it does not go through applyi and its rounding); a NaN value
//   gives 0, infinities are returned as they are.
// - applyi returns the whole pixels of a running real sum: for each event
//   the real values v are added to a sum P per axis (0 at construction and
//   after clearState) and the result is floor(P + v) - floor(P), the motion
//   of a pointer kept as a real position that starts on a whole pixel. A
//   result beyond the int range saturates at INT_MIN or INT_MAX and restarts
//   the sum at 0; a NaN value gives 0 and leaves the sum as it was.
// - "normalize" scales the real values, without truncation: the counts by
//   400 / the device's resolution before the scheme, its values by the
//   display's resolution / 96 (when above 1) after it; applyi rounds only
//   through the running sum.
// The scheme also sees the server's millisecond clock: whole milliseconds
// of the time stamps, differenced (CurrentServerAcceleration::
// serverMilliseconds), where the older routines truncate the elapsed time.
//
// One instance serves one caller at a time.

#ifndef TRAVIK_FUNCTIONS_XORGFUNCTION_H
#define TRAVIK_FUNCTIONS_XORGFUNCTION_H

#include <memory>

#include "travik/foundation/TimeStamp.h"
#include "travik/foundation/URI.h"
#include "travik/functions/CurrentServerAcceleration.h"
#include "travik/functions/PointerAcceleration.h"
#include "travik/functions/TransferFunction.h"

namespace travik {

class XorgFunction : public TransferFunction {
public:
    // Reads the settings from uri (see above) and builds the emulated device.
    // Never throws; an unknown opaque name selects the classic profile. input
    // and output are kept, not owned (used only with "normalize").
    XorgFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

    XorgFunction(const XorgFunction&) = delete;
    XorgFunction& operator=(const XorgFunction&) = delete;

    // Replaces the emulated device (remainders, velocity history) by a fresh
    // one; with "server=1.21" forgets the velocity history and the running
    // sums instead. The time origin stays.
    void clearState() override;
    // Counts in, counts out (whole display pixels). timestamp in nanoseconds;
    // TimeStamp::undef reads the clock. The first event sets the time origin;
    // the scheme sees whole milliseconds since then (truncated toward zero;
    // negative when the clock is set back), kept modulo 2^32 as on a 32-bit
    // clock: the count turns negative after about 24.8 days, and the tracker
    // ages of the predictable scheme, taken modulo 2^32, pass the wrap
    // seamlessly.
    void applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;
    // applyi converted to double: never fractional. With "server=1.21" the
    // real values instead (see above).
    void applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;
    // 'xorg:<opaque>?num=..&den=..&thr=..[&cm=..&ca=..&ma=..]&normalize=..'
    // (cm, ca, ma only for the predictable scheme), then 'server=1.21' when
    // the current server's routines run (expanded or not); not expanded,
    // only the values that differ from their defaults, and 'normalize=1'
    // only when set. The construction URI's opaque part, host, port and path
    // are kept.
    // It loads back into an equivalent function except that cm, ca and ma
    // keep only 6 significant digits.
    URI getURI(bool expanded = false) const override;

    ~XorgFunction() override;

private:
    ZevozozuDevice* input;           // not owned
    DisplayDevice* output;           // not owned
    TimeStamp::nanotime timeOrigin;  // ns: time of the first event, undef before it
    _DeviceIntRec* device;           // owned
    int num;
    int den;
    int thr;             // threshold, counts
    int scheme;          // 0 no-op, 1 predictable, 2 lightweight
    int profile;         // predictable profile number, -1 ... 7
    float cm;            // velocity scaling
    float ca;            // constant acceleration
    float ma;            // minimum acceleration
    bool normalize;
    URI uri;             // the construction URI, generalised
    // The current server's routines ("server=1.21"; device is then null);
    // null: the older ones.
    std::unique_ptr<CurrentServerAcceleration> current;
    double xPosition;    // pixels: running sums of current's values, for applyi
    double yPosition;

    // The current server's values of one event, normalised when asked.
    void applyCurrent(int dx, int dy, TimeStamp::nanotime timestamp, double* x, double* y);
};

}  // namespace travik

#endif
