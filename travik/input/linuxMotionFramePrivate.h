// linuxMotionFrame: one decoded report of a Linux input node, as the reader
// thread hands it to the manager's dispatch. Internal to the library.

#ifndef TRAVIK_INPUT_LINUXMOTIONFRAMEPRIVATE_H
#define TRAVIK_INPUT_LINUXMOTIONFRAMEPRIVATE_H

#include "travik/foundation/TimeStamp.h"

namespace travik {
namespace detail {

struct linuxMotionFrame {
    int dx;       // counts, grows to the right
    int dy;       // counts, grows downwards (the zevozozu callback's convention)
    int buttons;  // held down: 1 left, 2 right, 4 middle, 8 side, 16 extra (evdev only)
    // The kernel's time of the frame's SYN_REPORT (CLOCK_REALTIME, whole microseconds, as
    // nanoseconds); TimeStamp::undef for PS/2 packets, which carry no time, and for an evdev
    // stamp that no kernel writes.
    TimeStamp::nanotime kernelTime = TimeStamp::undef;
};

}  // namespace detail
}  // namespace travik

#endif
