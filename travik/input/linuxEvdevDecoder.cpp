/*
 * Turns a stream of evdev bytes into motion frames in two stages: decode cuts the bytes into whole
 * events, and handle runs each event through a small state machine. Unfinished events, motion,
 * buttons and the dropped-span flag persist in the decoder between calls. One decoder must
 * therefore receive the bytes of one node, in the order they were read.
 */
#include "travik/input/linuxEvdevDecoderPrivate.h"

#include <cstring>

namespace travik {
namespace detail {

int linuxButtonBit(unsigned code) {
    switch (code) {
        case BTN_LEFT: return 1;
        case BTN_RIGHT: return 2;
        case BTN_MIDDLE: return 4;
        case BTN_SIDE: return 8;
        case BTN_EXTRA: return 16;
        default: return 0;
    }
}

namespace {

// A code without a button has bit 0, so both branches leave the buttons unchanged. Releasing
// BTN_MIDDLE (4) from 5 gives 1.
int applyKey(int buttons, const input_event& event) {
    const int bit = linuxButtonBit(event.code);
    // Value 1 is a press, 2 an autorepeat (still held), 0 a release.
    return event.value != 0 ? (buttons | bit) : (buttons & ~bit);
}

// The event's time stamp (seconds and microseconds of the descriptor's clock) in nanoseconds;
// undef for a stamp no kernel writes (microseconds outside 0 to 999999, seconds outside the
// range of a TimeStamp), which would overflow the conversion.
TimeStamp::nanotime eventTime(const input_event& event) {
    const long long seconds = event.input_event_sec;
    const long long microseconds = event.input_event_usec;
    if (microseconds < 0 || microseconds >= 1000000) return TimeStamp::undef;
    // The top quotient itself is refused, because adding the microseconds to that last second
    // could pass the maximum.
    if (seconds < TimeStamp::min / TimeStamp::one_second ||
        seconds >= TimeStamp::max / TimeStamp::one_second)
        return TimeStamp::undef;
    return seconds * TimeStamp::one_second + microseconds * TimeStamp::one_microsecond;
}

}  // namespace

linuxEvdevDecoder::linuxEvdevDecoder()
    : partialBytes(0), dx(0), dy(0), buttonState(0), dropping(false), spanButtons(0) {}

void linuxEvdevDecoder::decode(const unsigned char* bytes, std::size_t count,
                               std::vector<linuxMotionFrame>& frames, ButtonQuery query,
                               void* context) {
    input_event event;
    if (partialBytes > 0) {
        // With a 24-byte event and 10 bytes kept, 14 are missing; if only 5 arrive, partialBytes
        // becomes 15 and nothing is decoded yet.
        const std::size_t missing = sizeof(event) - partialBytes;
        const std::size_t taken = count < missing ? count : missing;
        std::memcpy(partial + partialBytes, bytes, taken);
        partialBytes += taken;
        bytes += taken;
        count -= taken;
        if (partialBytes < sizeof(event)) return;
        std::memcpy(&event, partial, sizeof(event));
        partialBytes = 0;
        handle(event, frames, query, context);
    }
    while (count >= sizeof(event)) {
        std::memcpy(&event, bytes, sizeof(event));  // the buffer need not be aligned
        bytes += sizeof(event);
        count -= sizeof(event);
        handle(event, frames, query, context);
    }
    // Fewer bytes than one event remain here, so they fit in partial; a remainder of 0 clears it.
    std::memcpy(partial, bytes, count);
    partialBytes = count;
}

void linuxEvdevDecoder::handle(const input_event& event, std::vector<linuxMotionFrame>& frames,
                               ButtonQuery query, void* context) {
    if (dropping) {
        if (event.type == EV_KEY) {
            spanButtons = applyKey(spanButtons, event);
        } else if (event.type == EV_SYN && event.code == SYN_REPORT) {
            dropping = false;
            int queried = 0;
            // This SYN_REPORT adds no frame, so the restored buttons first show in the next one.
            buttonState = (query && query(context, &queried)) ? queried : spanButtons;
        }
        return;
    }
    switch (event.type) {
        case EV_REL:
            if (event.code == REL_X) dx = event.value;
            else if (event.code == REL_Y) dy = event.value;
            break;
        case EV_KEY:
            buttonState = applyKey(buttonState, event);
            break;
        case EV_SYN:
            if (event.code == SYN_REPORT) {
                frames.push_back(linuxMotionFrame{dx, dy, buttonState, eventTime(event)});
                // Motion is relative, so without this reset a frame without movement would repeat
                // the last one.
                dx = dy = 0;
            } else if (event.code == SYN_DROPPED) {
                // The frame in progress is torn too.
                dropping = true;
                dx = dy = 0;
                // Key events of the span build on the buttons held before it: from 1, a left
                // release and a right press give 2.
                spanButtons = buttonState;
            }
            break;
        default:
            break;
    }
}

}  // namespace detail
}  // namespace travik
