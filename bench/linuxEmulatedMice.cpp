/*
 * Turns one recorded mouse description into a row of distinct emulated mice by rewriting its
 * identifiers as text and loading each copy into a shared umockdev testbed. While loading, the
 * constructor keeps each copy's input device paths, feeding descriptor and terminal name. announce
 * later replays those stored paths as uevents, so their order in the fixture decides the order of
 * the events.
 */
#include "linuxEmulatedMice.h"

#include <umockdev.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace {

const int kFirstNumber = 100;  // mouse i is input, event and mouse <100 + i>

// Replaces every occurrence of from in text; throws when there is none.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("linuxEmulatedMice: the fixture has no \"" + from + "\"");
    // The search resumes after the inserted text, because a replacement may contain the pattern:
    // for i = 1 the port is "1-2" again, and searching from the same place would never end.
    for (; at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

linuxEmulatedMice::linuxEmulatedMice(int count, const std::string& fixturePath) {
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "umockdev"))
        throw std::runtime_error("linuxEmulatedMice: run under umockdev-wrapper");
    std::ifstream file(fixturePath);
    std::stringstream content;
    content << file.rdbuf();
    // An unopened file shows up here as a failed stream. An empty one passes and is rejected by
    // the first replaceAll instead.
    if (!file) throw std::runtime_error("linuxEmulatedMice: cannot read " + fixturePath);
    const std::string fixture = content.str();

    testbed = umockdev_testbed_new();  // lives as long as the process
    for (int i = 0; i < count; ++i) {
        // The fixture's mouse sits on USB port 1-2 with input number 7 and
        // HID instance 0002: each copy gets a port, a number and an instance
        // of its own.
        std::string text = fixture;
        const std::string number = std::to_string(kFirstNumber + i);
        char instance[16];
        // Four hexadecimal digits, counted from 1: i = 0 gives 0001 and i = 9 gives 000A.
        std::snprintf(instance, sizeof(instance), "%04X", i + 1);
        const std::string port = "1-" + std::to_string(i + 1);
        replaceAll(text, "usb1/1-2", "usb1/" + port);
        replaceAll(text, "/1-2:1.0", "/" + port + ":1.0");
        replaceAll(text, "00CD.0002", std::string("00CD.") + instance);
        replaceAll(text, "input7", "input" + number);
        replaceAll(text, "event7", "event" + number);
        replaceAll(text, "mouse7", "mouse" + number);

        Mouse mouse;
        mouse.node = "/dev/input/event" + number;
        std::istringstream lines(text);
        std::string line, syspath;
        while (std::getline(lines, line)) {
            // A "P: " line opens a device's record, so syspath holds the current device until its
            // SUBSYSTEM line decides whether to keep it.
            if (line.compare(0, 3, "P: ") == 0) syspath = "/sys" + line.substr(3);
            if (line == "E: SUBSYSTEM=input") mouse.syspaths.push_back(syspath);
        }
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_string(testbed, text.c_str(), &error)) {
            const std::string message = error ? error->message : "unknown error";
            if (error) g_error_free(error);
            throw std::runtime_error("linuxEmulatedMice: cannot add " + mouse.node + ": " +
                                     message);
        }
        mouse.hardware = umockdev_testbed_get_dev_fd(testbed, mouse.node.c_str());
        char name[128];
        // ptsname_r returns 0 on success and names the slave side of the pseudo-terminal whose
        // master is hardware.
        if (mouse.hardware < 0 || ptsname_r(mouse.hardware, name, sizeof(name)) != 0)
            throw std::runtime_error("linuxEmulatedMice: no terminal behind " + mouse.node);
        mouse.terminal = name;
        mice.push_back(mouse);
    }
}

void linuxEmulatedMice::announce(int i, const char* action) {
    const std::vector<std::string>& syspaths = mice[i].syspaths;
    // Any action other than "remove" is sent in file order. i must be below count(), as the index
    // is not checked.
    if (std::strcmp(action, "remove") == 0) {
        for (auto path = syspaths.rbegin(); path != syspaths.rend(); ++path)
            umockdev_testbed_uevent(testbed, path->c_str(), action);
    } else {
        for (const std::string& path : syspaths)
            umockdev_testbed_uevent(testbed, path.c_str(), action);
    }
}

}  // namespace bench
