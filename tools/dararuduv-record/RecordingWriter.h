// RecordingWriter: writes one device's evdev frames as a recording in the YAML format of
// `libinput record` (version 1, one device), so that the tools that read such recordings read
// this tool's files as well.
//
// The file begins with a comment that holds what the format has no field for, one
// "# dararuduv-<key>: <value>" line each, in this order:
//     # dararuduv-uri: input:/dev/input/event5        the library's URI of the device
//     # dararuduv-cpi: 400                            its resolution (counts per inch)
//     # dararuduv-rate-hz: 100                        its update frequency (reports per second)
//     # dararuduv-rate-known: yes                     "no" when the library assumed the rate
//     # dararuduv-times: kernel                       "read" for a mouse node (see below)
//     # dararuduv-first-event: 1798000000.123456 (2026-12-21 04:18:31.123456 UTC)
// The first event's time is the wall clock (CLOCK_REALTIME) in seconds since the epoch with
// exactly six decimals, then the same moment for people; the events' own times are relative to
// it, as the format has them. A recording without events has no "first-event" line.
// "times: read" marks a recording of a mouse node: the node has no evdev events, so the frames
// are the library's decoded reports written as EV_KEY / EV_REL / SYN_REPORT events, with the
// times at which the library read them.
//
// Writes nothing before the first frame (whose time the header gives) or finish(). One thread.

#ifndef TRAVIK_TOOLS_RECORDINGWRITER_H
#define TRAVIK_TOOLS_RECORDINGWRITER_H

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace travik {

// One event as read: the kernel's time (wall clock, whole microseconds) and the record.
struct RecordedEvent {
    std::int64_t timeMicroseconds;
    std::uint16_t type;
    std::uint16_t code;
    std::int32_t value;
};

// What a recording says of its device.
struct RecordedDevice {
    std::string node;                       // "/dev/input/event5"
    std::string name;                       // the evdev name
    std::uint16_t id[4] = {0, 0, 0, 0};     // bus type, vendor, product, version
    std::map<int, std::vector<int>> codes;  // the codes of every supported type, by type
    std::map<int, std::vector<int>> absinfo;  // ABS code: minimum, maximum, fuzz, flat, resolution
    std::vector<int> properties;            // INPUT_PROP_* numbers
    std::vector<std::string> udevProperties;  // "ID_INPUT_MOUSE=1"
};

// What the format has no field for.
struct RecordingNotes {
    std::string program;  // "dararuduv-record 1.0.0"
    std::string deviceURI;
    double cpi = 0;
    double rateHz = 0;
    bool rateKnown = false;
    bool readTimes = false;  // a mouse node's decoded reports with their read times
};

// The event type and code names that the recording's comments show ("EV_REL", "REL_X").
struct EventNames {
    virtual ~EventNames() = default;
    virtual std::string typeName(int type) const = 0;
    virtual std::string codeName(int type, int code) const = 0;
};

class RecordingWriter {
public:
    // The system part of the file: the distribution ("debian:12"), the kernel's release and
    // the DMI modalias (each may be empty).
    struct System {
        std::string os;
        std::string kernel;
        std::string dmi;
    };

    RecordingWriter(std::ostream& out, RecordedDevice device, RecordingNotes notes, System system,
                    const EventNames& names);

    // One frame: its events in order, the last one its SYN_REPORT.
    void writeFrame(const std::vector<RecordedEvent>& frame);
    // Ends the file (the header first when no frame came).
    void finish();

    std::uint64_t frames() const { return frameCount; }

    // text as a YAML double-quoted scalar.
    static std::string quoted(const std::string& text);

private:
    void writeHeader(const RecordedEvent* first);

    std::ostream& out;
    RecordedDevice device;
    RecordingNotes notes;
    System system;
    const EventNames& names;
    bool headerWritten = false;
    std::int64_t firstMicroseconds = 0;
    std::int64_t previousFrameMicroseconds = 0;
    std::uint64_t frameCount = 0;
};

}  // namespace travik

#endif
