#include "travik/input/linuxRecordingPrivate.h"

#include <unistd.h>
#include <yaml.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

#include "travik/foundation/FileUtilsPrivate.h"

namespace travik {
namespace detail {

namespace {

// The largest second a recording's times and its first-event line may name (2^32 - 1, in
// 2106): the first event's wall-clock time plus the latest event's time since it, both in
// nanoseconds, then stay inside the 64 bits of a time stamp.
constexpr long long kLongestRecordedSeconds = 4294967295LL;

// The wall-clock time of the recorder's "first-event" line: seconds since the epoch, a dot and
// exactly six digits of microseconds; what follows a space (the same moment as a UTC date, for
// people) is not read.
bool readsAsTime(const std::string& text, TimeStamp::nanotime* value) {
    const std::string number = text.substr(0, text.find(' '));
    const std::size_t dot = number.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 10 || number.size() != dot + 7 ||
        number.find_first_not_of("0123456789", 0) != dot ||
        number.find_first_not_of("0123456789", dot + 1) != std::string::npos)
        return false;
    const long long seconds = std::stoll(number.substr(0, dot));
    if (seconds > kLongestRecordedSeconds) return false;
    const long long microseconds = std::stoll(number.substr(dot + 1));
    *value = seconds * TimeStamp::one_second + microseconds * TimeStamp::one_microsecond;
    return true;
}

// Where the parser's bytes come from: a string or a file descriptor. Every byte it hands to
// libyaml also passes the comment scanner, since YAML drops comments and the recorder's header
// lines are comments.
class RecordingSource {
public:
    RecordingSource(const std::string& path, std::function<void(const char*, std::size_t)> tap)
        : path(path), tap(std::move(tap)) {}
    virtual ~RecordingSource() = default;

    // libyaml's read handler. Never throws (libyaml is C): a failed read is kept for later.
    static int read(void* self, unsigned char* buffer, std::size_t size, std::size_t* got) {
        RecordingSource* source = static_cast<RecordingSource*>(self);
        *got = 0;
        if (!source->fill(reinterpret_cast<char*>(buffer), size, got)) return 0;
        if (*got > 0) source->tap(reinterpret_cast<const char*>(buffer), *got);
        return 1;
    }

    // Passes what the parser did not read (after the first document) through the tap, so that
    // header lines anywhere in the file count.
    void drain() {
        char buffer[65536];
        std::size_t got = 0;
        while (fill(buffer, sizeof buffer, &got) && got > 0) tap(buffer, got);
    }

    std::string readError;  // why a read failed, "" while none did

protected:
    // Up to size bytes into buffer; *got = 0 at the end. False (with readError) when it fails.
    virtual bool fill(char* buffer, std::size_t size, std::size_t* got) = 0;
    const std::string& path;

private:
    std::function<void(const char*, std::size_t)> tap;
};

class StringSource : public RecordingSource {
public:
    StringSource(const std::string& text, const std::string& path,
                 std::function<void(const char*, std::size_t)> tap)
        : RecordingSource(path, std::move(tap)), text(text) {}

protected:
    bool fill(char* buffer, std::size_t size, std::size_t* got) override {
        *got = std::min(size, text.size() - offset);
        std::memcpy(buffer, text.data() + offset, *got);
        offset += *got;
        return true;
    }

private:
    const std::string& text;
    std::size_t offset = 0;
};

class FileSource : public RecordingSource {
public:
    FileSource(int fd, const std::string& path, std::function<void(const char*, std::size_t)> tap)
        : RecordingSource(path, std::move(tap)), fd(fd) {}

protected:
    bool fill(char* buffer, std::size_t size, std::size_t* got) override {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, size);
            if (n >= 0) {
                *got = static_cast<std::size_t>(n);
                return true;
            }
            if (errno == EINTR) continue;
            readError = std::strerror(errno);
            return false;
        }
    }

private:
    int fd;
};

// The "# dararuduv-KEY: VALUE" lines of the recorder's header comment, found in the bytes as
// they pass. Only lines whose first non-blank character is '#' are kept (up to a length that
// no header line reaches); the others are skipped a buffer at a time.
class HeaderCommentScanner {
public:
    HeaderCommentScanner(const std::string& path, linuxRecording& recording)
        : path(path), recording(recording) {}

    void feed(const char* data, std::size_t size) {
        const char* end = data + size;
        while (data < end) {
            if (state == State::skipping) {
                const char* newline = static_cast<const char*>(std::memchr(data, '\n', end - data));
                if (!newline) return;
                data = newline + 1;
                nextLine();
                continue;
            }
            const char c = *data++;
            if (c == '\n') {
                if (state == State::comment) readLine();
                nextLine();
            } else if (state == State::lineStart) {
                if (c == '#') {
                    state = State::comment;
                    line.assign(1, c);
                } else if (c != ' ' && c != '\t') {
                    state = State::skipping;
                }
            } else if (line.size() < kLongestLine) {
                line.push_back(c);
            }
        }
    }

    // The last line, when the file does not end with a newline.
    void finish() {
        if (state == State::comment) readLine();
        state = State::skipping;
    }

    std::string error;  // the first header line that did not read, "" while none

private:
    enum class State { lineStart, comment, skipping };
    static constexpr std::size_t kLongestLine = 4096;

    void nextLine() {
        ++lineNumber;
        state = State::lineStart;
        line.clear();
    }

    void readLine() {
        static const std::string prefix = "# dararuduv-";
        if (!error.empty() || line.compare(0, prefix.size(), prefix) != 0) return;
        std::string rest = line.substr(prefix.size());
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
        const std::size_t colon = rest.find(": ");
        const std::string key = rest.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : rest.substr(colon + 2);
        const std::string where = "replay: " + path + ":" + std::to_string(lineNumber) + ": ";
        if (key == "first-event" && !haveTime) {
            if (!readsAsTime(value, &recording.firstEventTime))
                error = where + "first-event \"" + value + "\" is not a time (seconds.microseconds)";
            haveTime = true;
        } else if (key == "cpi" && !haveCpi) {
            positiveValue(value, where + "cpi", "a count per inch", &recording.cpi);
            haveCpi = true;
        } else if (key == "rate-hz" && !haveRate) {
            positiveValue(value, where + "rate-hz", "a rate in hertz", &recording.rateHz);
            haveRate = true;
        }
    }

    // The number of a header comment's value into *number when it is above 0 and at most 10^9;
    // else the error, what naming the value ("replay: FILE:LINE: cpi"), unit what it should be.
    void positiveValue(const std::string& value, const std::string& what, const char* unit,
                       double* number) {
        char* stop = nullptr;
        const double read = std::strtod(value.c_str(), &stop);
        if (value.empty() || *stop != '\0' || !(read > 0.0) || read > 1e9)
            error = what + " \"" + value + "\" is not " + unit + " above 0";
        else *number = read;
    }

    const std::string& path;
    linuxRecording& recording;
    State state = State::lineStart;
    std::string line;
    std::size_t lineNumber = 1;
    bool haveTime = false;
    bool haveCpi = false;
    bool haveRate = false;
};

// Reads the recording from libyaml's event stream, one event at a time, so that a file of
// millions of frames costs the frames' own memory only (a loaded document would hold a node per
// number). Keys are looked up as they come; the first of a repeated key counts.
class RecordingParser {
public:
    RecordingParser(const std::string& path, RecordingSource& source) : path(path), source(source) {
        yaml_parser_initialize(&parser);
        yaml_parser_set_input(&parser, &RecordingSource::read, &source);
    }
    ~RecordingParser() {
        if (haveEvent) yaml_event_delete(&event);
        yaml_parser_delete(&parser);
    }
    RecordingParser(const RecordingParser&) = delete;
    RecordingParser& operator=(const RecordingParser&) = delete;

    void read(linuxRecording& recording) {
        next();  // the stream's start
        if (next().type == YAML_STREAM_END_EVENT)
            throw std::runtime_error("replay: " + path + ": the file is empty");
        next();  // past the document's start: its root
        if (event.type != YAML_MAPPING_START_EVENT) fail(event.start_mark, "the document is not a mapping");
        const yaml_mark_t rootMark = event.start_mark;
        bool haveVersion = false, haveDevices = false;
        while (next().type != YAML_MAPPING_END_EVENT) {
            const std::string key = keyText();
            next();
            if (key == "version" && !haveVersion) {
                const std::string value = scalarText("\"version\"");
                if (integer(value, "\"version\"", 0, 1000000, event.start_mark) != 1)
                    fail(event.start_mark, "version " + value + " is not supported (only 1)");
                haveVersion = true;
            } else if (key == "devices" && !haveDevices) {
                readDevices(recording);
                haveDevices = true;
            } else {
                skipValue();
            }
        }
        if (!haveVersion) fail(rootMark, "no \"version\" (a recording has version 1)");
        if (!haveDevices) fail(rootMark, "no \"devices\"");
    }

private:
    // A file that is YAML but not a recording; unlike a YAML error, parsing may go on after it.
    struct ShapeError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    [[noreturn]] void fail(const yaml_mark_t& mark, const std::string& what) const {
        // libyaml's marks count lines from 0.
        throw ShapeError("replay: " + path + ":" + std::to_string(mark.line + 1) + ": " +
                                 what);
    }

    // The next event, which stays valid until the call after.
    const yaml_event_t& next() {
        if (haveEvent) yaml_event_delete(&event);
        haveEvent = yaml_parser_parse(&parser, &event) != 0;
        if (haveEvent) {
            if (event.type == YAML_SEQUENCE_START_EVENT || event.type == YAML_MAPPING_START_EVENT)
                ++depth;
            else if (event.type == YAML_SEQUENCE_END_EVENT || event.type == YAML_MAPPING_END_EVENT)
                --depth;
            return event;
        }
        if (!source.readError.empty())
            throw std::runtime_error("replay: " + path + ": read failed: " + source.readError);
        const yaml_mark_t& mark = parser.problem_mark.line || parser.problem_mark.column
                                      ? parser.problem_mark
                                      : parser.context_mark;
        throw std::runtime_error("replay: " + path + ":" + std::to_string(mark.line + 1) +
                                 ": not YAML: " + (parser.problem ? parser.problem : "unreadable") +
                                 (parser.context ? std::string(" ") + parser.context
                                                 : std::string()));
    }

    static const char* kindOf(yaml_event_type_t type) {
        return type == YAML_MAPPING_START_EVENT    ? "mapping"
               : type == YAML_SEQUENCE_START_EVENT ? "list"
                                                   : "scalar";
    }

    void expect(yaml_event_type_t type, const std::string& what) const {
        if (event.type != type) fail(event.start_mark, what + " is not a " + kindOf(type));
    }

    std::string currentText() const {
        return std::string(reinterpret_cast<const char*>(event.data.scalar.value),
                           event.data.scalar.length);
    }

    std::string scalarText(const std::string& what) const {
        expect(YAML_SCALAR_EVENT, what);
        return currentText();
    }

    // A mapping's key: its text, or "" for a key that is not a scalar (skipped with its value).
    std::string keyText() {
        if (event.type == YAML_SCALAR_EVENT) return currentText();
        skipValue();
        return "";
    }

    // Skips the value that starts with the current event.
    void skipValue() {
        int depth = 0;
        for (;;) {
            switch (event.type) {
            case YAML_SEQUENCE_START_EVENT:
            case YAML_MAPPING_START_EVENT: ++depth; break;
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT: --depth; break;
            default: break;
            }
            if (depth == 0) return;
            next();
        }
    }

    // A decimal integer in [low, high], with an optional sign and nothing else.
    long long integer(const std::string& value, const std::string& what, long long low,
                      long long high, const yaml_mark_t& mark) const {
        errno = 0;
        char* end = nullptr;
        const long long result = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno == ERANGE || result < low || result > high)
            fail(mark, what + " \"" + value + "\" is not an integer in " +
                                       std::to_string(low) + "..." + std::to_string(high));
        return result;
    }

    void readDevices(linuxRecording& recording) {
        expect(YAML_SEQUENCE_START_EVENT, "\"devices\"");
        const yaml_mark_t devicesMark = event.start_mark;
        const int level = depth;  // inside the list
        long count = 0;
        // A wrong number of devices is told before what is wrong in the first one.
        std::string firstDeviceError;
        while (next().type != YAML_SEQUENCE_END_EVENT) {
            if (++count > 1) {
                skipValue();
                continue;
            }
            try {
                readDevice(recording);
            } catch (const ShapeError& error) {
                firstDeviceError = error.what();
                while (depth > level) next();
            }
        }
        if (count != 1)
            fail(devicesMark, "\"devices\" holds " + std::to_string(count) +
                                  " devices; a replay plays exactly one");
        if (!firstDeviceError.empty()) throw ShapeError(firstDeviceError);
    }

    void readDevice(linuxRecording& recording) {
        expect(YAML_MAPPING_START_EVENT, "the device");
        const yaml_mark_t deviceMark = event.start_mark;
        bool haveNode = false, haveEvdev = false, haveEvents = false;
        while (next().type != YAML_MAPPING_END_EVENT) {
            const std::string key = keyText();
            next();
            if (key == "node" && !haveNode) {
                recording.node = scalarText("\"node\"");
                haveNode = true;
            } else if (key == "evdev" && !haveEvdev) {
                readEvdevDescription(recording);
                haveEvdev = true;
            } else if (key == "events" && !haveEvents) {
                readEvents(recording);
                haveEvents = true;
            } else {
                skipValue();
            }
        }
        if (!haveEvents) fail(deviceMark, "the device has no \"events\"");
    }

    void readEvdevDescription(linuxRecording& recording) {
        expect(YAML_MAPPING_START_EVENT, "\"evdev\"");
        bool haveName = false;
        while (next().type != YAML_MAPPING_END_EVENT) {
            const std::string key = keyText();
            next();
            if (key == "name" && !haveName) {
                recording.name = scalarText("\"name\"");
                haveName = true;
            } else {
                skipValue();
            }
        }
    }

    void readEvents(linuxRecording& recording) {
        // An empty list may be written as "events:" with nothing after it: a null scalar.
        if (event.type == YAML_SCALAR_EVENT) {
            const std::string text = currentText();
            if (text.empty() || text == "~" || text == "null") return;
        }
        expect(YAML_SEQUENCE_START_EVENT, "\"events\"");
        while (next().type != YAML_SEQUENCE_END_EVENT) {
            expect(YAML_MAPPING_START_EVENT, "an entry of \"events\"");
            bool haveFrame = false;
            while (next().type != YAML_MAPPING_END_EVENT) {
                const std::string key = keyText();
                next();
                if (key == "evdev" && !haveFrame) {
                    readFrame(recording);
                    haveFrame = true;
                } else {
                    skipValue();  // hid reports, libinput events: not ours to replay
                }
            }
        }
    }

    void readFrame(linuxRecording& recording) {
        expect(YAML_SEQUENCE_START_EVENT, "\"evdev\"");
        while (next().type != YAML_SEQUENCE_END_EVENT) recording.events.push_back(readEvent());
    }

    // [sec, usec, type, code, value], the current event its start.
    linuxRecordedEvent readEvent() {
        expect(YAML_SEQUENCE_START_EVENT, "an evdev event");
        const yaml_mark_t eventMark = event.start_mark;
        static const char* const names[] = {"sec", "usec", "type", "code", "value"};
        // The fields' texts and marks, read before any is judged: a wrong count is told first.
        std::string texts[5];
        yaml_mark_t marks[5] = {};
        int count = 0, firstNonScalar = -1;
        while (next().type != YAML_SEQUENCE_END_EVENT) {
            if (count < 5) {
                marks[count] = event.start_mark;
                if (event.type == YAML_SCALAR_EVENT) texts[count] = currentText();
                else if (firstNonScalar < 0) firstNonScalar = count;
            }
            ++count;
            skipValue();
        }
        if (count != 5) fail(eventMark, "an evdev event is not [sec, usec, type, code, value]");
        if (firstNonScalar >= 0)
            fail(marks[firstNonScalar], std::string(names[firstNonScalar]) + " is not a scalar");
        const auto field = [&](int i, long long low, long long high) {
            return integer(texts[i], names[i], low, high, marks[i]);
        };
        linuxRecordedEvent result;
        const long long sec = field(0, 0, kLongestRecordedSeconds);
        const long long usec = field(1, 0, 999999);
        result.timeUs = sec * 1000000 + usec;
        result.type = static_cast<unsigned>(field(2, 0, 65535));
        result.code = static_cast<unsigned>(field(3, 0, 65535));
        result.value = static_cast<int>(field(4, INT32_MIN, INT32_MAX));
        return result;
    }

    const std::string& path;
    RecordingSource& source;
    yaml_parser_t parser;
    yaml_event_t event;
    bool haveEvent = false;
    int depth = 0;  // lists and mappings open at the current event
};

}  // namespace

namespace {

linuxRecording parse(const std::string& path,
                     const std::function<std::unique_ptr<RecordingSource>(
                         std::function<void(const char*, std::size_t)>)>& makeSource) {
    linuxRecording recording;
    recording.file = path;
    HeaderCommentScanner comments(path, recording);
    std::unique_ptr<RecordingSource> source =
        makeSource([&comments](const char* data, std::size_t size) { comments.feed(data, size); });
    RecordingParser(path, *source).read(recording);
    source->drain();
    if (!source->readError.empty())
        throw std::runtime_error("replay: " + path + ": read failed: " + source->readError);
    comments.finish();
    if (!comments.error.empty()) throw std::runtime_error(comments.error);
    return recording;
}

}  // namespace

linuxRecording parseLinuxRecording(const std::string& text, const std::string& path) {
    return parse(path, [&](std::function<void(const char*, std::size_t)> tap) {
        return std::unique_ptr<RecordingSource>(new StringSource(text, path, std::move(tap)));
    });
}

linuxRecording readLinuxRecording(const std::string& path) {
    const OpenedDataFile file(path);
    if (file.outcome() == DataFileRead::cannotOpen)
        throw std::runtime_error("replay: " + path + ": cannot open the file: " +
                                 std::strerror(file.openErrno()));
    if (file.outcome() != DataFileRead::read)
        throw std::runtime_error("replay: " + path + ": " + dataFileRefusal(file.outcome()));
    return parse(path, [&](std::function<void(const char*, std::size_t)> tap) {
        return std::unique_ptr<RecordingSource>(
            new FileSource(file.descriptor(), path, std::move(tap)));
    });
}

}  // namespace detail
}  // namespace travik
