// Test support for the Linux input tests: evdev events written out as the kernel delivers them
// (struct input_event records), for the decoder's own tests and for the emulated nodes.
// Header-only, so that the decoder's tests need nothing of the emulated machine.

#ifndef TRAVIK_TESTS_INPUT_LINUXEVENTBYTES_H
#define TRAVIK_TESTS_INPUT_LINUXEVENTBYTES_H

#include <linux/input.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace travik {
namespace test {

// One evdev event.
struct Event {
    std::uint16_t type;
    std::uint16_t code;
    std::int32_t value;
};

// The bytes of struct input_event records for the events, each stamped with seconds (the
// readers never use the time fields).
inline std::vector<unsigned char> evdevBytes(std::initializer_list<Event> events,
                                             long seconds = 0) {
    std::vector<unsigned char> bytes;
    for (const Event& event : events) {
        input_event record;
        std::memset(&record, 0, sizeof(record));
        record.time.tv_sec = seconds;
        record.type = event.type;
        record.code = event.code;
        record.value = event.value;
        const unsigned char* begin = reinterpret_cast<const unsigned char*>(&record);
        bytes.insert(bytes.end(), begin, begin + sizeof(record));
    }
    return bytes;
}

// The end of a frame, and motions of value counts.
const Event kSyn{EV_SYN, SYN_REPORT, 0};
inline Event relX(int value) { return Event{EV_REL, REL_X, value}; }
inline Event relY(int value) { return Event{EV_REL, REL_Y, value}; }

}  // namespace test
}  // namespace travik

#endif
