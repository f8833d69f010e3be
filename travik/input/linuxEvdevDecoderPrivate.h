// linuxEvdevDecoder: turns the bytes read from an evdev event node
// (struct input_event records) into motion frames, one per SYN_REPORT.
// Internal to the library.
//
// Within one frame, a later REL_X or REL_Y replaces the earlier value of its
// axis; BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE and BTN_EXTRA update the
// button state, which lasts across frames until the release. Other events
// are ignored, but every SYN_REPORT is a frame: one that carries neither
// motion nor a button change (a wheel turn) is a frame of zero motion. The
// frames carry all five buttons; each bound device takes the ones its
// "buttons" key asks for (the manager's dispatch). Each frame carries the
// time of its SYN_REPORT event: the kernel stamps every event of a frame at
// the moment it queues the frame, so the SYN_REPORT's time is the frame's.
// A stamp that no kernel writes (microseconds outside 0 to 999999, seconds
// beyond the range of a TimeStamp) gives the frame no time (undef), and the
// read time stands in for it.
//
// SYN_DROPPED (the kernel's buffer overflowed) tears the frame in progress:
// that frame and every event up to and including the next SYN_REPORT are
// discarded, as the kernel's input documentation prescribes. At that
// SYN_REPORT the button state is read back from the device through the
// caller's query (EVIOCGKEY), so that a release lost in the overflow does
// not leave a button held; if the query fails, the key events of the
// discarded span are applied instead.
//
// Reads may end inside an event: the bytes of an incomplete trailing event
// are kept and completed by the next call, never decoded on their own.

#ifndef TRAVIK_INPUT_LINUXEVDEVDECODERPRIVATE_H
#define TRAVIK_INPUT_LINUXEVDEVDECODERPRIVATE_H

#include <linux/input.h>

#include <cstddef>
#include <vector>

#include "travik/input/linuxMotionFramePrivate.h"

namespace travik {
namespace detail {

class linuxEvdevDecoder {
public:
    // Reads the buttons held down from the device (bits as in
    // linuxMotionFrame); false when the device cannot tell.
    typedef bool (*ButtonQuery)(void* context, int* buttons);

    linuxEvdevDecoder();

    // Decodes count bytes and appends one frame per completed SYN_REPORT to
    // frames. query (may be null: treated as failing) is called with
    // context after a SYN_DROPPED span ends.
    void decode(const unsigned char* bytes, std::size_t count,
                std::vector<linuxMotionFrame>& frames, ButtonQuery query, void* context);

    // The button state after the events decoded so far.
    int buttons() const { return buttonState; }

private:
    void handle(const input_event& event, std::vector<linuxMotionFrame>& frames, ButtonQuery query,
                void* context);

    unsigned char partial[sizeof(input_event)];  // an incomplete trailing event
    std::size_t partialBytes;
    int dx;           // counts, REL_X of the frame in progress
    int dy;           // counts, REL_Y of the frame in progress
    int buttonState;  // bit set, as in linuxMotionFrame
    bool dropping;    // inside a SYN_DROPPED span
    int spanButtons;  // the button state with the span's key events applied
};

// The bit of a button key code (BTN_LEFT 1, BTN_RIGHT 2, BTN_MIDDLE 4,
// BTN_SIDE 8, BTN_EXTRA 16), 0 for other codes.
int linuxButtonBit(unsigned code);

}  // namespace detail
}  // namespace travik

#endif
