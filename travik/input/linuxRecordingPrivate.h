// linuxRecording: one device's evdev events read from a recording file, the YAML format that
// `libinput record` writes (version 1) and dararuduv-record writes too. Internal to the library.
//
// What is read:
// - `version` must be 1; `devices` must hold exactly one device (a file of several devices says
//   which one replays nothing);
// - of the device, `node` and `evdev.name` when present (text, for messages), and `events`: a
//   list of entries of which only the `evdev` ones count, each a list of
//   [sec, usec, type, code, value] with sec >= 0, 0 <= usec <= 999999, type and code in 0...65535
//   and value a 32-bit integer. The times are those of the file: relative to its first event.
// - every other key (`ndevices`, `libinput`, `system`, `evdev.codes`, `udev`, `hid` entries, ...)
//   is ignored, as the format asks of its readers.
// - whole-line comments of the form "# dararuduv-KEY: VALUE" anywhere in the file (dararuduv-record
//   writes them in its header comment; YAML itself drops comments): "first-event" (the
//   wall-clock time of the first event: seconds since the epoch with six decimals, then
//   anything after a space), "cpi" (counts per inch, above 0) and "rate-hz" (the recorded
//   device's update frequency, above 0). Other keys of this form (uri, rate-known, times, ...)
//   are ignored; the first line of a key counts.
//
// Any other shape (a scalar where a list belongs, a number that does not read, a YAML syntax
// error) is refused with std::runtime_error naming the file and the line (libyaml's mark).
//
// The file is read as a stream of YAML events, not loaded whole: a recording of any length
// costs the memory of its events (16 bytes each), so a session of hours replays. Only regular
// files are read (a FIFO or device is refused before a byte is read).

#ifndef TRAVIK_INPUT_LINUXRECORDINGPRIVATE_H
#define TRAVIK_INPUT_LINUXRECORDINGPRIVATE_H

#include <cstdint>
#include <string>
#include <vector>

#include "travik/foundation/TimeStamp.h"

namespace travik {
namespace detail {

struct linuxRecordedEvent {
    std::int64_t timeUs;  // microseconds since the file's first event (sec * 10^6 + usec)
    unsigned type;
    unsigned code;
    int value;
};

struct linuxRecording {
    std::string file;  // the path it was read from
    std::string node;  // "node" of the device, "" when absent
    std::string name;  // "evdev.name", "" when absent
    std::vector<linuxRecordedEvent> events;  // in file order
    // From the "# dararuduv:" comment lines; undef / 0 when absent.
    TimeStamp::nanotime firstEventTime = TimeStamp::undef;
    double cpi = 0.0;
    double rateHz = 0.0;
};

// Reads the recording at path. Throws std::runtime_error "replay: FILE:LINE: what" (or
// "replay: FILE: what" when no line applies, e.g. a file that cannot be opened, with the
// reason). Reentrant.
linuxRecording readLinuxRecording(const std::string& path);

// Parses text as the content of the file named path (for messages). Throws as above.
linuxRecording parseLinuxRecording(const std::string& text, const std::string& path);

}  // namespace detail
}  // namespace travik

#endif
