#include "travik/input/linuxRecordingPrivate.h"

#include <yaml.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "travik/foundation/FileUtilsPrivate.h"

namespace travik {
namespace detail {

namespace {

// Owns a loaded libyaml document and its parser.
struct YamlDocument {
    yaml_parser_t parser;
    yaml_document_t document;
    bool loaded = false;
    YamlDocument() { yaml_parser_initialize(&parser); }
    ~YamlDocument() {
        if (loaded) yaml_document_delete(&document);
        yaml_parser_delete(&parser);
    }
    YamlDocument(const YamlDocument&) = delete;
    YamlDocument& operator=(const YamlDocument&) = delete;
};

class RecordingParser {
public:
    RecordingParser(const std::string& path, yaml_document_t& document)
        : path(path), document(document) {}

    [[noreturn]] void fail(const yaml_node_t* node, const std::string& what) const {
        // libyaml's marks count lines from 0.
        throw std::runtime_error("replay: " + path + ":" +
                                 std::to_string(node->start_mark.line + 1) + ": " + what);
    }

    yaml_node_t* node(yaml_node_item_t index) const {
        return yaml_document_get_node(&document, index);
    }

    // The value of key in the mapping, or null.
    yaml_node_t* member(yaml_node_t* mapping, const char* key) const {
        for (yaml_node_pair_t* pair = mapping->data.mapping.pairs.start;
             pair < mapping->data.mapping.pairs.top; ++pair) {
            yaml_node_t* k = node(pair->key);
            if (k && k->type == YAML_SCALAR_NODE && text(k) == key) return node(pair->value);
        }
        return nullptr;
    }

    static std::string text(const yaml_node_t* scalar) {
        return std::string(reinterpret_cast<const char*>(scalar->data.scalar.value),
                           scalar->data.scalar.length);
    }

    void expect(yaml_node_t* n, yaml_node_type_t type, const std::string& what) const {
        if (n->type == type) return;
        fail(n, what + " is not a " +
                    (type == YAML_MAPPING_NODE    ? "mapping"
                     : type == YAML_SEQUENCE_NODE ? "list"
                                                  : "scalar"));
    }

    // A decimal integer in [low, high], with an optional sign and nothing else.
    long long integer(yaml_node_t* n, const std::string& what, long long low,
                      long long high) const {
        expect(n, YAML_SCALAR_NODE, what);
        const std::string value = text(n);
        errno = 0;
        char* end = nullptr;
        const long long result = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno == ERANGE || result < low || result > high)
            fail(n, what + " \"" + value + "\" is not an integer in " + std::to_string(low) +
                        "..." + std::to_string(high));
        return result;
    }

    std::string optionalText(yaml_node_t* mapping, const char* key) const {
        yaml_node_t* n = member(mapping, key);
        if (!n) return "";
        expect(n, YAML_SCALAR_NODE, std::string("\"") + key + "\"");
        return text(n);
    }

    void read(linuxRecording& recording) {
        yaml_node_t* root = yaml_document_get_root_node(&document);
        if (!root) throw std::runtime_error("replay: " + path + ": the file is empty");
        expect(root, YAML_MAPPING_NODE, "the document");
        yaml_node_t* version = member(root, "version");
        if (!version) fail(root, "no \"version\" (a recording has version 1)");
        if (integer(version, "\"version\"", 0, 1000000) != 1)
            fail(version, "version " + text(version) + " is not supported (only 1)");
        yaml_node_t* devices = member(root, "devices");
        if (!devices) fail(root, "no \"devices\"");
        expect(devices, YAML_SEQUENCE_NODE, "\"devices\"");
        const long count = devices->data.sequence.items.top - devices->data.sequence.items.start;
        if (count != 1)
            fail(devices, "\"devices\" holds " + std::to_string(count) +
                              " devices; a replay plays exactly one");
        yaml_node_t* device = node(*devices->data.sequence.items.start);
        expect(device, YAML_MAPPING_NODE, "the device");
        recording.node = optionalText(device, "node");
        if (yaml_node_t* evdev = member(device, "evdev")) {
            expect(evdev, YAML_MAPPING_NODE, "\"evdev\"");
            recording.name = optionalText(evdev, "name");
        }
        yaml_node_t* events = member(device, "events");
        if (!events) fail(device, "the device has no \"events\"");
        // An empty list may be written as "events:" with nothing after it: a null scalar.
        if (events->type == YAML_SCALAR_NODE && (text(events).empty() || text(events) == "~" ||
                                                 text(events) == "null"))
            return;
        expect(events, YAML_SEQUENCE_NODE, "\"events\"");
        for (yaml_node_item_t* item = events->data.sequence.items.start;
             item < events->data.sequence.items.top; ++item) {
            yaml_node_t* entry = node(*item);
            expect(entry, YAML_MAPPING_NODE, "an entry of \"events\"");
            yaml_node_t* frame = member(entry, "evdev");
            if (!frame) continue;  // hid reports, libinput events: not ours to replay
            expect(frame, YAML_SEQUENCE_NODE, "\"evdev\"");
            for (yaml_node_item_t* e = frame->data.sequence.items.start;
                 e < frame->data.sequence.items.top; ++e)
                recording.events.push_back(event(node(*e)));
        }
    }

    linuxRecordedEvent event(yaml_node_t* n) const {
        expect(n, YAML_SEQUENCE_NODE, "an evdev event");
        yaml_node_item_t* items = n->data.sequence.items.start;
        if (n->data.sequence.items.top - items != 5)
            fail(n, "an evdev event is not [sec, usec, type, code, value]");
        linuxRecordedEvent event;
        // Seconds bounded so that the microsecond count stays far inside 64 bits.
        const long long sec = integer(node(items[0]), "sec", 0, 1000000000000LL);
        const long long usec = integer(node(items[1]), "usec", 0, 999999);
        event.timeUs = sec * 1000000 + usec;
        event.type = static_cast<unsigned>(integer(node(items[2]), "type", 0, 65535));
        event.code = static_cast<unsigned>(integer(node(items[3]), "code", 0, 65535));
        event.value = static_cast<int>(integer(node(items[4]), "value", INT32_MIN, INT32_MAX));
        return event;
    }

private:
    const std::string& path;
    yaml_document_t& document;
};

// The wall-clock time of the recorder's "first-event" line: seconds since the epoch, a dot and
// exactly six digits of microseconds; what follows a space (the same moment as a UTC date, for
// people) is not read.
bool readsAsTime(const std::string& text, TimeStamp::nanotime* value) {
    const std::string number = text.substr(0, text.find(' '));
    const std::size_t dot = number.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 12 || number.size() != dot + 7 ||
        number.find_first_not_of("0123456789", 0) != dot ||
        number.find_first_not_of("0123456789", dot + 1) != std::string::npos)
        return false;
    const long long seconds = std::stoll(number.substr(0, dot));
    const long long microseconds = std::stoll(number.substr(dot + 1));
    *value = seconds * TimeStamp::one_second + microseconds * TimeStamp::one_microsecond;
    return true;
}

// The "# dararuduv-KEY: VALUE" lines of the recorder's header comment.
void readHeaderComments(const std::string& text, const std::string& path,
                        linuxRecording& recording) {
    static const std::string prefix = "# dararuduv-";
    bool haveTime = false, haveCpi = false;
    std::size_t line = 1;
    for (std::size_t start = 0; start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t first = text.find_first_not_of(" \t", start);
        if (first < end && text.compare(first, prefix.size(), prefix) == 0) {
            std::string rest = text.substr(first + prefix.size(), end - first - prefix.size());
            while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
            const std::size_t colon = rest.find(": ");
            const std::string key = rest.substr(0, colon);
            const std::string value = colon == std::string::npos ? "" : rest.substr(colon + 2);
            const std::string where = "replay: " + path + ":" + std::to_string(line) + ": ";
            if (key == "first-event" && !haveTime) {
                if (!readsAsTime(value, &recording.firstEventTime))
                    throw std::runtime_error(where + "first-event \"" + value +
                                             "\" is not a time (seconds.microseconds)");
                haveTime = true;
            } else if (key == "cpi" && !haveCpi) {
                char* stop = nullptr;
                const double cpi = std::strtod(value.c_str(), &stop);
                if (value.empty() || *stop != '\0' || !(cpi > 0.0) || cpi > 1e9)
                    throw std::runtime_error(where + "cpi \"" + value +
                                             "\" is not a count per inch above 0");
                recording.cpi = cpi;
                haveCpi = true;
            }
        }
        start = end + 1;
    }
}

}  // namespace

linuxRecording parseLinuxRecording(const std::string& text, const std::string& path) {
    linuxRecording recording;
    recording.file = path;
    YamlDocument yaml;
    yaml_parser_set_input_string(&yaml.parser, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
    if (!yaml_parser_load(&yaml.parser, &yaml.document)) {
        const yaml_mark_t& mark =
            yaml.parser.problem_mark.line || yaml.parser.problem_mark.column
                ? yaml.parser.problem_mark
                : yaml.parser.context_mark;
        throw std::runtime_error("replay: " + path + ":" + std::to_string(mark.line + 1) +
                                 ": not YAML: " +
                                 (yaml.parser.problem ? yaml.parser.problem : "unreadable") +
                                 (yaml.parser.context ? std::string(" ") + yaml.parser.context
                                                      : std::string()));
    }
    yaml.loaded = true;
    RecordingParser(path, yaml.document).read(recording);
    readHeaderComments(text, path, recording);
    return recording;
}

linuxRecording readLinuxRecording(const std::string& path) {
    std::string text;
    const DataFileRead outcome = readDataFile(path, text);
    if (outcome == DataFileRead::cannotOpen)
        throw std::runtime_error("replay: " + path + ": cannot open the file");
    if (outcome != DataFileRead::read)
        throw std::runtime_error("replay: " + path + ": " + dataFileRefusal(outcome));
    return parseLinuxRecording(text, path);
}

}  // namespace detail
}  // namespace travik
