// xorgSystemPointerAcceleration: reads and changes the X server's core pointer acceleration, a
// factor given as numerator / denominator that applies to motion beyond a threshold in pixels.
// The change holds for every client of that server. TransferFunction::create uses it to resolve
// the "system" function (xorgSystemFunctionScheme.h).
//
// Each object owns its own X connection and is used by one thread at a time. Defined only in
// builds with X11 (DARARUDUV_WITH_X11).

#ifndef TRAVIK_FUNCTIONS_XORGSYSTEMPOINTERACCELERATION_H
#define TRAVIK_FUNCTIONS_XORGSYSTEMPOINTERACCELERATION_H

#include <memory>

#include "travik/foundation/xorgDisplay.h"

namespace travik {

class xorgSystemPointerAcceleration {
public:
    // Opens the named display (such as ":0"); null means the default one (DISPLAY). Throws
    // std::runtime_error "xorgSystemPointerAcceleration: can't open display" when that fails.
    explicit xorgSystemPointerAcceleration(const char* displayName);

    xorgSystemPointerAcceleration(const xorgSystemPointerAcceleration&) = delete;
    xorgSystemPointerAcceleration& operator=(const xorgSystemPointerAcceleration&) = delete;

    // Stores the server's current acceleration numerator, denominator and threshold (pixels);
    // waits for the server's answer, so a set() made before has reached the server by then.
    // None of the pointers may be null.
    void get(int* num, int* den, int* threshold);

    // Asks the server to use acceleration num / den above threshold pixels. The request is
    // queued without waiting and reaches the server at the next get() or at destruction. The
    // server applies its own rules: -1 restores its default for that value, and values it
    // rejects (a denominator of 0, other negative values) leave its settings as they were, with
    // one line on stderr naming the X error when the answer arrives. The request carries 16-bit
    // signed values: larger ones arrive cut to their low 16 bits.
    void set(int num, int den, int threshold);

    // Closes the connection (sending any request still queued).
    ~xorgSystemPointerAcceleration();

private:
    struct DisplayCloser {
        void operator()(Display* connection) const;
    };

    std::unique_ptr<Display, DisplayCloser> display;
};

}  // namespace travik

#endif
