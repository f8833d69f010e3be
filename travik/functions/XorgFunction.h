// XorgFunction ("xorg:classic?num=2&den=1&thr=4"): the pointer acceleration
// of the X server, emulated. Counts in, whole display pixels out (applyd:
// real pixels with "server=1.21"); the server's routines see each event's
// time in whole milliseconds since the first event the function saw.
//
// The opaque part of the URI names the scheme or the predictable scheme's
// profile (compared exactly; anything else, or nothing, is the classic
// profile); the query keys set the pointer control (num/den above thr), the
// velocity scaling, the constant and minimum acceleration, "normalize" and
// "server". README.md, section "X.org acceleration", has the table of names
// and keys with their types, defaults and meanings. Missing keys keep the
// default; values are not validated and any value is safe: a num or den of 0
// switches acceleration off, results beyond the int range saturate at
// INT_MIN or INT_MAX, and a NaN result gives 0 pixels.
//
// "server" picks whose routines run: absent or empty, the older server's
// (PointerAcceleration.h, PredictableAcceleration.h); "1.21", the X server
// 1.21's (Xorg121Acceleration.h), with real values throughout (normalisation
// without truncation, applyi rounding only through a running sum). Any other
// value prints 'XorgFunction: unknown server "<value>", using the older
// server's routines' on the standard error stream and then does just that.
//
// One instance serves one caller at a time.

#ifndef TRAVIK_FUNCTIONS_XORGFUNCTION_H
#define TRAVIK_FUNCTIONS_XORGFUNCTION_H

#include <memory>

#include "travik/foundation/TimeStamp.h"
#include "travik/foundation/URI.h"
#include "travik/functions/TransferFunction.h"

namespace travik {

namespace detail {
class XorgEngine;
class XorgFunctionNormalization;
}

class XorgFunction : public TransferFunction {
public:
    // Reads the settings from uri (see above) and builds the chosen server's
    // routines. Never throws; an unknown opaque name selects the classic
    // profile. input and output are kept, not owned (used only with
    // "normalize").
    XorgFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

    XorgFunction(const XorgFunction&) = delete;
    XorgFunction& operator=(const XorgFunction&) = delete;

    // Forgets the remainders and the velocity history (the older routines
    // get a fresh emulated device), and with "server=1.21" the running sums.
    // The time origin stays.
    void clearState() override;
    // Counts in, whole display pixels out. timestamp in nanoseconds;
    // TimeStamp::undef reads the clock. The first event sets the time origin;
    // the scheme sees whole milliseconds since then, kept modulo 2^32 as on a
    // 32-bit clock: the count turns negative after about 24.8 days, and the
    // tracker ages of the predictable scheme, taken modulo 2^32, pass the
    // wrap seamlessly. The older routines see the elapsed time truncated
    // toward zero (negative when the clock is set back); "server=1.21" sees
    // the server's clock, whole milliseconds of the time stamps differenced
    // (Xorg121Acceleration::serverMilliseconds).
    // With "server=1.21" the result is the whole pixels of a running real
    // sum: applyd's values v are added to a sum P per axis (0 at construction
    // and after clearState) and the result is floor(P + v) - floor(P), the
    // motion of a pointer kept as a real position that starts on a whole
    // pixel. A result beyond the int range saturates and restarts the sum at
    // 0; a NaN value gives 0 and leaves the sum as it was.
    void applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;
    // applyi converted to double: never fractional. With "server=1.21" the
    // server's real values instead (not rounded; NaN gives 0, infinities are
    // returned as they are).
    void applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                TimeStamp::nanotime timestamp = TimeStamp::undef) override;
    // 'xorg:<opaque>?num=..&den=..&thr=..[&cm=..&ca=..&ma=..]&normalize=..'
    // (cm, ca, ma only for the predictable scheme), then 'server=1.21' when
    // the X server 1.21's routines run (expanded or not); not expanded,
    // only the values that differ from their defaults, and 'normalize=1'
    // only when set. The construction URI's opaque part, host, port and path
    // are kept.
    // It loads back into an equivalent function except that cm, ca and ma
    // keep only 6 significant digits.
    URI getURI(bool expanded = false) const override;

    ~XorgFunction() override;

private:
    // Hands the engine TransferFunction's "normalize" rules.
    friend class detail::XorgFunctionNormalization;

    TimeStamp::nanotime timeOrigin;  // ns: time of the first event, undef before it
    int num;
    int den;
    int thr;             // threshold, counts
    int scheme;          // 0 no-op, 1 predictable, 2 lightweight
    int profile;         // predictable profile number, -1 ... 7
    float cm;            // velocity scaling
    float ca;            // constant acceleration
    float ma;            // minimum acceleration
    bool normalize;
    const char* server;  // the "server" value whose routines run; "" for the older ones
    URI uri;             // the construction URI, generalised
    // null without "normalize"
    std::unique_ptr<detail::XorgFunctionNormalization> normalization;
    std::unique_ptr<detail::XorgEngine> engine;  // never null; uses normalization
};

}  // namespace travik

#endif
