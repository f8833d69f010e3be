#include "linuxEvdevFrames.h"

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
        default: break;
    }
    return EvdevEvent{EV_KEY, code, pressed ? 1 : 0};
}

void linuxEvdevFrames::encode(const EvdevEvent* events, std::size_t count, unsigned char* out,
                              long seconds) {
    for (std::size_t i = 0; i < count; ++i) {
        input_event record;
        std::memset(&record, 0, sizeof(record));
        record.time.tv_sec = seconds;
        record.type = events[i].type;
        record.code = events[i].code;
        record.value = events[i].value;
        std::memcpy(out + i * sizeof(record), &record, sizeof(record));
    }
}

std::vector<unsigned char> linuxEvdevFrames::bytes(std::initializer_list<EvdevEvent> events,
                                                   long seconds) {
    return bytes(std::vector<EvdevEvent>(events), seconds);
}

std::vector<unsigned char> linuxEvdevFrames::bytes(const std::vector<EvdevEvent>& events,
                                                   long seconds) {
    std::vector<unsigned char> out(events.size() * kRecordBytes);
    encode(events.data(), events.size(), out.data(), seconds);
    return out;
}

std::vector<EvdevEvent> linuxEvdevFrames::report(int dx, int dy, int buttonsBefore,
                                                 int buttonsAfter) {
    std::vector<EvdevEvent> events;
    for (int button : {1, 2, 4, 8, 16}) {
        if ((buttonsBefore ^ buttonsAfter) & button)
            events.push_back(linuxEvdevFrames::button(button, (buttonsAfter & button) != 0));
    }
    if (dx) events.push_back(relX(dx));
    if (dy) events.push_back(relY(dy));
    events.push_back(syn());
    return events;
}

EvdevEvent linuxEvdevFrames::decode(const unsigned char* bytes) {
    input_event record;
    std::memcpy(&record, bytes, sizeof(record));
    return EvdevEvent{record.type, record.code, record.value};
}

}  // namespace emulation
}  // namespace travik
