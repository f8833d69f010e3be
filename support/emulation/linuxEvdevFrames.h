// linuxEvdevFrames: evdev events as the kernel delivers them from an event node (struct
// input_event records), for writing into emulated nodes and for decoders under test. The one
// place outside the library's own decoder that knows the record layout.
//
// Pure functions of their arguments; any thread.

#ifndef DARARUDUV_SUPPORT_EMULATION_LINUXEVDEVFRAMES_H
#define DARARUDUV_SUPPORT_EMULATION_LINUXEVDEVFRAMES_H

#include <linux/input.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace travik {
namespace emulation {

// One evdev event: type (EV_REL, EV_KEY, EV_SYN...), code (REL_X, BTN_LEFT, SYN_REPORT...)
// and value (counts for REL_*, 1 pressed / 0 released for keys).
struct EvdevEvent {
    std::uint16_t type;
    std::uint16_t code;
    std::int32_t value;
};

class linuxEvdevFrames {
public:
    // The size of one record in bytes (24 on 64-bit machines).
    static constexpr std::size_t kRecordBytes = sizeof(input_event);

    // The end of a frame (SYN_REPORT) and the events of motion and buttons.
    static EvdevEvent syn();
    static EvdevEvent relX(int counts);
    static EvdevEvent relY(int counts);
    // button: 1 left, 2 right, 4 middle, 8 side, 16 extra (the library's button bits); pressed
    // or released.
    static EvdevEvent button(int button, bool pressed);

    // Writes count records into out (count * kRecordBytes bytes), each stamped with timeUs
    // (microseconds since the epoch: the kernel stamps every event of a frame with the
    // CLOCK_REALTIME time at which it queued the frame). Allocates nothing, for writers that
    // run while allocations are counted.
    static void encode(const EvdevEvent* events, std::size_t count, unsigned char* out,
                       std::int64_t timeUs);
    // The same, stamped with the wall clock at the call, as the kernel stamps a frame that
    // arrives now.
    static void encode(const EvdevEvent* events, std::size_t count, unsigned char* out);
    // The records of the events as bytes, stamped with the wall clock at the call or with
    // timeUs.
    static std::vector<unsigned char> bytes(std::initializer_list<EvdevEvent> events);
    static std::vector<unsigned char> bytes(const std::vector<EvdevEvent>& events);
    static std::vector<unsigned char> bytes(std::initializer_list<EvdevEvent> events,
                                            std::int64_t timeUs);
    static std::vector<unsigned char> bytes(const std::vector<EvdevEvent>& events,
                                            std::int64_t timeUs);

    // One frame with the time the kernel gave it (microseconds since the epoch).
    struct TimedFrame {
        std::int64_t timeUs;
        std::vector<EvdevEvent> events;
    };
    // The records of several frames, one after the other, each with its own time: what one
    // read of a node returns when the kernel queued the frames before the reader woke up.
    static std::vector<unsigned char> bytes(const std::vector<TimedFrame>& frames);

    // The frame a mouse sends for one report: a key event per button that changed between
    // buttonsBefore and buttonsAfter (left, right, middle, side, extra), REL_X and REL_Y when
    // not 0, and
    // SYN_REPORT.
    static std::vector<EvdevEvent> report(int dx, int dy, int buttonsBefore, int buttonsAfter);

    // The event of the record at bytes (kRecordBytes of them).
    static EvdevEvent decode(const unsigned char* bytes);

    // The wall clock (CLOCK_REALTIME) in whole microseconds since the epoch, as the kernel
    // stamps events.
    static std::int64_t nowUs();
};

}  // namespace emulation
}  // namespace travik

#endif
