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

    // Writes count records into out (count * kRecordBytes bytes), each stamped with seconds
    // (readers of the node ignore the time fields). Allocates nothing, for writers that run
    // while allocations are counted.
    static void encode(const EvdevEvent* events, std::size_t count, unsigned char* out,
                       long seconds = 0);
    // The records of the events as bytes.
    static std::vector<unsigned char> bytes(std::initializer_list<EvdevEvent> events,
                                            long seconds = 0);
    static std::vector<unsigned char> bytes(const std::vector<EvdevEvent>& events,
                                            long seconds = 0);

    // The frame a mouse sends for one report: a key event per button that changed between
    // buttonsBefore and buttonsAfter (left, right, middle, side, extra), REL_X and REL_Y when
    // not 0, and
    // SYN_REPORT.
    static std::vector<EvdevEvent> report(int dx, int dy, int buttonsBefore, int buttonsAfter);

    // The event of the record at bytes (kRecordBytes of them).
    static EvdevEvent decode(const unsigned char* bytes);
};

}  // namespace emulation
}  // namespace travik

#endif
