/*
 * Turns a device's description and its frames of events into recording text on a stream the caller
 * owns. The first non-empty frame triggers the header, because the header states that frame's
 * time, which then becomes the zero for the relative times of the events. Later frames append to
 * the list left open, so finish() has to come last: it supplies a header and an empty list when no
 * frame came, and flushes. Device and system strings pass through one of two filters on the way
 * out, one for comment lines and one for double-quoted YAML scalars.
 */
#include "RecordingWriter.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <utility>

namespace travik {

namespace {

const std::int64_t kMicrosecondsPerSecond = 1000000;

// A number with the digits that read back to the same double: the replay: device takes cpi
// and rate from these comments, and a function fed from it must compute what it did live.
std::string exactNumber(double value) {
    std::ostringstream text;
    // Seventeen significant digits are enough for any IEEE double to survive the trip through
    // text; the stream's default of six would turn 1234.5678 into 1234.57. Whole values stay
    // short: 400 prints as 400.
    text.precision(17);
    text << value;
    return text.str();
}

// A comment holds one line: control characters of a device's name become '?'.
std::string commentText(const std::string& text) {
    std::string out = text;
    // A line break left in the text would end the comment, and the rest would be read as YAML. The
    // cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from passing the "<
    // 0x20" test.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// Builds a YAML flow sequence: {0, 1} gives "[0, 1]" and an empty vector gives "[]", so the result
// is a valid value in both cases.
std::string numberList(const std::vector<int>& numbers) {
    std::string out = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i)
        out += (i ? ", " : "") + std::to_string(numbers[i]);
    return out + "]";
}

// "1798000000.123456 (2026-12-21 04:18:31.123456 UTC)"
std::string wallClock(std::int64_t microseconds) {
    const std::int64_t seconds = microseconds / kMicrosecondsPerSecond;
    const long fraction = static_cast<long>(microseconds % kMicrosecondsPerSecond);
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char date[32];
    std::strftime(date, sizeof(date), "%Y-%m-%d %H:%M:%S", &utc);
    char text[96];
    // The fraction is padded to six digits because it is a count of microseconds: 1798000000000042
    // must give 1798000000.000042, not 1798000000.42.
    std::snprintf(text, sizeof(text), "%" PRId64 ".%06ld (%s.%06ld UTC)", seconds, fraction, date,
                  fraction);
    return text;
}

}  // namespace

// The description, notes and system strings become the writer's own, but the stream and the names
// are held by reference, so both must outlive the writer.
RecordingWriter::RecordingWriter(std::ostream& out, RecordedDevice device, RecordingNotes notes,
                                 System system, const EventNames& names)
    : out(out),
      device(std::move(device)),
      notes(std::move(notes)),
      system(std::move(system)),
      names(names) {}

std::string RecordingWriter::quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 names whole. A control byte becomes
        // a two-digit hex escape, so a tab gives \x09 and a line break cannot split the scalar.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\x%02x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Writes everything of the device up to its events key, which the caller adds at the same
// indentation. A null first leaves out the line with the first event's time.
void RecordingWriter::writeHeader(const RecordedEvent* first) {
    headerWritten = true;
    out << "# Recorded by " << commentText(notes.program) << " in the format of `libinput record`.\n"
        << "# dararuduv-uri: " << commentText(notes.deviceURI) << "\n"
        << "# dararuduv-cpi: " << exactNumber(notes.cpi) << "\n"
        << "# dararuduv-rate-hz: " << exactNumber(notes.rateHz) << "\n"
        << "# dararuduv-rate-known: " << (notes.rateKnown ? "yes" : "no") << "\n"
        << "# dararuduv-times: " << (notes.readTimes ? "read" : "kernel") << "\n";
    if (first) out << "# dararuduv-first-event: " << wallClock(first->timeMicroseconds) << "\n";
    if (notes.readTimes) {
        out << "# A mouse node has no evdev events: these frames are its reports as the library\n"
               "# decoded them (EV_KEY / EV_REL / SYN_REPORT), with the times they were read.\n";
    }
    out << "version: 1\n"
        << "ndevices: 1\n"
        << "system:\n"
        << "  os: " << quoted(system.os) << "\n"
        << "  kernel: " << quoted(system.kernel) << "\n"
        << "  dmi: " << quoted(system.dmi) << "\n"
        << "devices:\n"
        << "- node: " << quoted(device.node) << "\n"
        << "  evdev:\n";
    // The hexadecimal form is for people only; the id list further down gives the same four
    // numbers in decimal.
    char id[96];
    std::snprintf(id, sizeof(id), "bus %#x vendor %#x product %#x version %#x", device.id[0],
                  device.id[1], device.id[2], device.id[3]);
    out << "    # Name: " << commentText(device.name) << "\n"
        << "    # ID: " << id << "\n"
        << "    # Supported Events:\n";
    for (const auto& type : device.codes) {
        out << "    # Event type " << type.first << " (" << names.typeName(type.first) << ")\n";
        // The synchronisation type is named here without its codes; they still appear in the codes
        // mapping below.
        if (type.first == 0) continue;
        for (const int code : type.second)
            out << "    #   Event code " << code << " (" << names.codeName(type.first, code)
                << ")\n";
    }
    out << "    # Properties: " << numberList(device.properties) << "\n"
        << "    name: " << quoted(device.name) << "\n"
        << "    id: [" << device.id[0] << ", " << device.id[1] << ", " << device.id[2] << ", "
        << device.id[3] << "]\n"
        << "    codes:\n";
    for (const auto& type : device.codes)
        out << "      " << type.first << ": " << numberList(type.second) << " # "
            << names.typeName(type.first) << "\n";
    if (!device.absinfo.empty()) {
        out << "    absinfo:\n";
        for (const auto& axis : device.absinfo)
            out << "      " << axis.first << ": " << numberList(axis.second) << "\n";
    }
    out << "    properties: " << numberList(device.properties) << "\n"
        << "  udev:\n";
    // An empty list has to be spelled out, since a key with nothing after it reads as null in
    // YAML.
    if (device.udevProperties.empty()) {
        out << "    properties: []\n";
    } else {
        out << "    properties:\n";
        for (const std::string& property : device.udevProperties)
            out << "    - " << quoted(property) << "\n";
    }
}

void RecordingWriter::writeFrame(const std::vector<RecordedEvent>& frame) {
    if (frame.empty()) return;
    if (!headerWritten) {
        // The header and the zero of the relative times come from the same event, so adding an
        // event's time to the first-event line gives back its wall-clock time.
        writeHeader(&frame.front());
        firstMicroseconds = frame.front().timeMicroseconds;
        previousFrameMicroseconds = firstMicroseconds;
        out << "  events:\n";
    }
    out << "  - evdev:\n";
    // A frame's time is that of its last event, the SYN_REPORT; the gap shown in the comments runs
    // from one such event to the next.
    const std::int64_t frameMicroseconds = frame.back().timeMicroseconds;
    for (const RecordedEvent& event : frame) {
        const std::int64_t since = event.timeMicroseconds - firstMicroseconds;
        char line[160];
        // An event 1250500 microseconds after the first is written as seconds 1 and microseconds
        // 250500. The widths only align the columns.
        std::snprintf(line, sizeof(line), "    - [%3" PRId64 ", %6" PRId64 ", %3u, %3u, %6" PRId32 "]",
                      since / kMicrosecondsPerSecond, since % kMicrosecondsPerSecond,
                      static_cast<unsigned>(event.type), static_cast<unsigned>(event.code),
                      event.value);
        out << line << " # ";
        if (event.type == 0 && event.code == 0) {
            // The gap is cut to whole milliseconds, so 7999 microseconds shows as +7ms. For the
            // first frame it counts from that frame's own first event.
            out << "------------ SYN_REPORT (0) ---------- +"
                << (frameMicroseconds - previousFrameMicroseconds) / 1000 << "ms\n";
        } else {
            out << names.typeName(event.type) << " / " << names.codeName(event.type, event.code)
                << " " << event.value << "\n";
        }
    }
    previousFrameMicroseconds = frameMicroseconds;
    ++frameCount;
}

void RecordingWriter::finish() {
    if (!headerWritten) {
        writeHeader(nullptr);
        out << "  events: []\n";
    }
    out.flush();
}

}  // namespace travik
