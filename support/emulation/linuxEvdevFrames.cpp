/*
 * Builds evdev events and converts them to and from the bytes of input_event records. Every bytes
 * overload ends in the timed encode, which lays out one record after another; the overloads
 * without a time read the wall clock once per call, so all their records share one stamp. report
 * assembles the events of a whole mouse frame, ready for those encoders.
 */
#include "linuxEvdevFrames.h"

#include <time.h>

#include <cstring>

namespace travik {
namespace emulation {

constexpr std::size_t linuxEvdevFrames::kRecordBytes;

EvdevEvent linuxEvdevFrames::syn() { return EvdevEvent{EV_SYN, SYN_REPORT, 0}; }
EvdevEvent linuxEvdevFrames::relX(int counts) { return EvdevEvent{EV_REL, REL_X, counts}; }
EvdevEvent linuxEvdevFrames::relY(int counts) { return EvdevEvent{EV_REL, REL_Y, counts}; }

EvdevEvent linuxEvdevFrames::button(int button, bool pressed) {
    std::uint16_t code = BTN_LEFT;
    switch (button) {
        case 2: code = BTN_RIGHT; break;
        case 4: code = BTN_MIDDLE; break;
        case 8: code = BTN_SIDE; break;
        case 16: code = BTN_EXTRA; break;
        // A value that is not one of the single bits above, 1 included, leaves the code at
        // BTN_LEFT.
        default: break;
    }
    return EvdevEvent{EV_KEY, code, pressed ? 1 : 0};
}

std::int64_t linuxEvdevFrames::nowUs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds are cut, not rounded: 1999 ns gives 1 microsecond.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void linuxEvdevFrames::encode(const EvdevEvent* events, std::size_t count, unsigned char* out,
                              std::int64_t timeUs) {
    for (std::size_t i = 0; i < count; ++i) {
        input_event record;
        // Zeroes whatever the fields below do not cover, such as padding on some architectures, so
        // that no stray stack bytes reach the output.
        std::memset(&record, 0, sizeof(record));
        // The time is split into seconds and the remainder: 1500000 becomes 1 s and 500000 us. The
        // decltype casts fit the field types, which differ between architectures.
        record.input_event_sec = static_cast<decltype(record.input_event_sec)>(timeUs / 1000000);
        record.input_event_usec = static_cast<decltype(record.input_event_usec)>(timeUs % 1000000);
        record.type = events[i].type;
        record.code = events[i].code;
        record.value = events[i].value;
        // Copied bytewise because out need not be aligned for an input_event.
        std::memcpy(out + i * sizeof(record), &record, sizeof(record));
    }
}

void linuxEvdevFrames::encode(const EvdevEvent* events, std::size_t count, unsigned char* out) {
    encode(events, count, out, nowUs());
}

std::vector<unsigned char> linuxEvdevFrames::bytes(std::initializer_list<EvdevEvent> events) {
    return bytes(std::vector<EvdevEvent>(events), nowUs());
}

std::vector<unsigned char> linuxEvdevFrames::bytes(const std::vector<EvdevEvent>& events) {
    return bytes(events, nowUs());
}

std::vector<unsigned char> linuxEvdevFrames::bytes(std::initializer_list<EvdevEvent> events,
                                                   std::int64_t timeUs) {
    return bytes(std::vector<EvdevEvent>(events), timeUs);
}

std::vector<unsigned char> linuxEvdevFrames::bytes(const std::vector<EvdevEvent>& events,
                                                   std::int64_t timeUs) {
    std::vector<unsigned char> out(events.size() * kRecordBytes);
    encode(events.data(), events.size(), out.data(), timeUs);
    return out;
}

std::vector<unsigned char> linuxEvdevFrames::bytes(const std::vector<TimedFrame>& frames) {
    std::vector<unsigned char> out;
    for (const TimedFrame& frame : frames) {
        const std::vector<unsigned char> one = bytes(frame.events, frame.timeUs);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

std::vector<EvdevEvent> linuxEvdevFrames::report(int dx, int dy, int buttonsBefore,
                                                 int buttonsAfter) {
    std::vector<EvdevEvent> events;
    for (int button : {1, 2, 4, 8, 16}) {
        // The XOR keeps just the buttons that changed: from 1 to 2 it gives 3, so the left button
        // is released and the right one pressed, in the order of the list. A button held
        // throughout sends nothing.
        if ((buttonsBefore ^ buttonsAfter) & button)
            events.push_back(linuxEvdevFrames::button(button, (buttonsAfter & button) != 0));
    }
    if (dx) events.push_back(relX(dx));
    if (dy) events.push_back(relY(dy));
    // Added even when nothing moved or changed, so the frame is then a lone SYN_REPORT.
    events.push_back(syn());
    return events;
}

EvdevEvent linuxEvdevFrames::decode(const unsigned char* bytes) {
    input_event record;
    // bytes may be unaligned, hence the copy; the record's time is dropped.
    std::memcpy(&record, bytes, sizeof(record));
    return EvdevEvent{record.type, record.code, record.value};
}

}  // namespace emulation
}  // namespace travik
