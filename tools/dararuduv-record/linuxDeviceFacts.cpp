// The facts of linuxEventNode.h that come from the machine rather than from the node: the
// event names of linux/input.h, udev's properties, the system's release.

#include <libudev.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>

#include <fstream>
#include <map>
#include <memory>

#include "linuxEventNode.h"

namespace travik {

namespace {

// Serves the recording's comments only, so a type or code missing from the tables does no harm to
// the data and falls back to its number, as in "type 22" or "code 30".
class Names : public EventNames {
public:
    std::string typeName(int type) const override {
        static const std::map<int, std::string> types = {
            {EV_SYN, "EV_SYN"}, {EV_KEY, "EV_KEY"}, {EV_REL, "EV_REL"}, {EV_ABS, "EV_ABS"},
            {EV_MSC, "EV_MSC"}, {EV_SW, "EV_SW"},   {EV_LED, "EV_LED"}, {EV_SND, "EV_SND"},
            {EV_REP, "EV_REP"}, {EV_FF, "EV_FF"}};
        const auto found = types.find(type);
        return found == types.end() ? "type " + std::to_string(type) : found->second;
    }

    // The codes of pointing devices by name; others by number.
    std::string codeName(int type, int code) const override {
        // Keyed by type and code together, since code numbers repeat between types: REL_X and
        // ABS_X are both 0.
        static const std::map<std::pair<int, int>, std::string> codes = {
            {{EV_SYN, SYN_REPORT}, "SYN_REPORT"},     {{EV_SYN, SYN_DROPPED}, "SYN_DROPPED"},
            {{EV_REL, REL_X}, "REL_X"},               {{EV_REL, REL_Y}, "REL_Y"},
            {{EV_REL, REL_HWHEEL}, "REL_HWHEEL"},     {{EV_REL, REL_WHEEL}, "REL_WHEEL"},
            {{EV_REL, REL_WHEEL_HI_RES}, "REL_WHEEL_HI_RES"},
            {{EV_REL, REL_HWHEEL_HI_RES}, "REL_HWHEEL_HI_RES"},
            {{EV_KEY, BTN_LEFT}, "BTN_LEFT"},         {{EV_KEY, BTN_RIGHT}, "BTN_RIGHT"},
            {{EV_KEY, BTN_MIDDLE}, "BTN_MIDDLE"},     {{EV_KEY, BTN_SIDE}, "BTN_SIDE"},
            {{EV_KEY, BTN_EXTRA}, "BTN_EXTRA"},       {{EV_KEY, BTN_FORWARD}, "BTN_FORWARD"},
            {{EV_KEY, BTN_BACK}, "BTN_BACK"},         {{EV_KEY, BTN_TASK}, "BTN_TASK"},
            {{EV_KEY, BTN_TOUCH}, "BTN_TOUCH"},       {{EV_KEY, BTN_TOOL_FINGER}, "BTN_TOOL_FINGER"},
            {{EV_ABS, ABS_X}, "ABS_X"},               {{EV_ABS, ABS_Y}, "ABS_Y"},
            {{EV_ABS, ABS_PRESSURE}, "ABS_PRESSURE"}, {{EV_MSC, MSC_SCAN}, "MSC_SCAN"}};
        const auto found = codes.find({type, code});
        return found == codes.end() ? "code " + std::to_string(code) : found->second;
    }
};

// The properties a reader of pointer events uses; the node's own (DEVNAME, MAJOR...) name
// this machine's node and would be wrong anywhere else.
bool matters(const std::string& name) {
    // Matches by prefix, so ID_INPUT also admits ID_INPUT_MOUSE. A name shorter than the prefix
    // compares unequal, and DEVNAME matches none of the four.
    for (const char* prefix : {"ID_INPUT", "LIBINPUT", "MOUSE_", "EVDEV_ABS_"})
        if (name.compare(0, std::string(prefix).size(), prefix) == 0) return true;
    return false;
}

// One deleter with an overload for each libudev handle, so that a unique_ptr of any of the three
// types releases it with the matching unref call.
struct UdevDeleter {
    void operator()(udev* context) const { udev_unref(context); }
    void operator()(udev_device* device) const { udev_device_unref(device); }
    void operator()(udev_enumerate* enumeration) const { udev_enumerate_unref(enumeration); }
};

// The udev device of the node: by its device number, else by its name among the input
// devices.
udev_device* deviceOf(udev* context, const std::string& node) {
    struct stat status {};
    // Only a device node has a meaningful st_rdev, hence the test for a character device. stat()
    // follows symbolic links, so a link to a node is found by this way, while the search below
    // compares the path as text.
    if (stat(node.c_str(), &status) == 0 && S_ISCHR(status.st_mode)) {
        if (udev_device* device = udev_device_new_from_devnum(context, 'c', status.st_rdev))
            return device;
    }
    std::unique_ptr<udev_enumerate, UdevDeleter> enumeration(udev_enumerate_new(context));
    if (!enumeration) return nullptr;
    udev_enumerate_add_match_subsystem(enumeration.get(), "input");
    udev_enumerate_add_match_property(enumeration.get(), "DEVNAME", node.c_str());
    udev_enumerate_scan_devices(enumeration.get());
    udev_list_entry* first = udev_enumerate_get_list_entry(enumeration.get());
    // An entry's name is the device's syspath and belongs to the enumeration, which lives until
    // this function returns. The caller owns the returned device and must unref it.
    return first ? udev_device_new_from_syspath(context, udev_list_entry_get_name(first)) : nullptr;
}

// Gives an empty string when the file cannot be opened or is empty, because getline then leaves
// line as it was.
std::string firstLine(const char* path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// A value of os-release, without its quotes.
std::string osReleaseValue(const std::string& key) {
    std::ifstream file("/etc/os-release");
    std::string line;
    while (std::getline(file, line)) {
        // The "=" is part of the comparison, so the key ID does not match a line that starts with
        // ID_LIKE.
        if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
        std::string value = line.substr(key.size() + 1);
        // An opening quote means that the last character is dropped as well: "12" in quotes gives
        // 12, while a bare debian is returned unchanged.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return "";
}

}  // namespace

const EventNames& linuxEventNames() {
    // Lives until the program ends, as RecordingWriter keeps only a reference to it.
    static const Names names;
    return names;
}

std::vector<std::string> linuxUdevProperties(const std::string& node) {
    std::vector<std::string> properties;
    // Declared before the device so that it is released after it. Without udev, or for a node udev
    // does not know, the list is empty and the recording goes on.
    std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context) return properties;
    std::unique_ptr<udev_device, UdevDeleter> device(deviceOf(context.get(), node));
    if (!device) return properties;
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(device.get())) {
        const std::string name = udev_list_entry_get_name(entry);
        const char* value = udev_list_entry_get_value(entry);
        // Name and value are copied into the result because the entries belong to the device,
        // which is released on return. A null value gives "name=".
        if (matters(name)) properties.push_back(name + "=" + (value ? value : ""));
    }
    return properties;
}

RecordingWriter::System linuxSystem() {
    RecordingWriter::System system;
    // Gives for example debian:12. The colon is written even when a value is missing, so without
    // VERSION_ID the text ends in it.
    system.os = osReleaseValue("ID") + ":" + osReleaseValue("VERSION_ID");
    utsname names{};
    if (uname(&names) == 0) system.kernel = names.release;
    system.dmi = firstLine("/sys/class/dmi/id/modalias");
    return system;
}

}  // namespace travik
