#include "linuxSimulatedMouse.h"

#include <linux/input.h>
#include <umockdev.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace travik {

bool linuxSimulatedMouse::underUmockdev() {
    // umockdev_in_mock_environment() holds only once a testbed exists (it looks for the
    // testbed's directory); what matters here is the preload library that umockdev-wrapper
    // puts in place.
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

std::string linuxSimulatedMouse::executablePath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return "";
    path[length] = '\0';
    return path;
}

linuxSimulatedMouse::linuxSimulatedMouse(std::string descriptionPath)
    : description(std::move(descriptionPath)), testbed(nullptr), fd(-1), stopping(false) {}

linuxSimulatedMouse::~linuxSimulatedMouse() {
    // Removes the testbed's directory. The library's reader of the node then sees it hang
    // up; the process is about to end.
    if (testbed) g_object_unref(testbed);
}

void linuxSimulatedMouse::start() {
    std::ifstream file(description);
    if (!file) throw std::runtime_error("cannot read \"" + description + "\"");
    std::string line;
    while (std::getline(file, line)) {
        if (node.empty() && line.compare(0, 14, "N: input/event") == 0) {
            node = "/dev/" + line.substr(3);
        }
    }
    if (node.empty()) {
        throw std::runtime_error("\"" + description + "\" describes no input/eventN node");
    }
    testbed = umockdev_testbed_new();
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_file(testbed, description.c_str(), &error)) {
        const std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw std::runtime_error("cannot load \"" + description + "\": " + message);
    }
    fd = umockdev_testbed_get_dev_fd(testbed, node.c_str());
    if (fd < 0) throw std::runtime_error("the testbed has no node " + node);
}

void linuxSimulatedMouse::writeReport(int dx, int dy, int buttonsBefore, int buttonsAfter) {
    std::vector<input_event> events;
    auto add = [&](unsigned short type, unsigned short code, int value) {
        input_event event;
        std::memset(&event, 0, sizeof(event));
        event.type = type;
        event.code = code;
        event.value = value;
        events.push_back(event);
    };
    const unsigned short codes[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
    for (int bit = 0; bit < 3; ++bit) {
        const int mask = 1 << bit;
        if ((buttonsBefore ^ buttonsAfter) & mask) add(EV_KEY, codes[bit], buttonsAfter & mask ? 1 : 0);
    }
    if (dx) add(EV_REL, REL_X, dx);
    if (dy) add(EV_REL, REL_Y, dy);
    add(EV_SYN, SYN_REPORT, 0);
    const char* bytes = reinterpret_cast<const char*>(events.data());
    std::size_t left = events.size() * sizeof(input_event);
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw std::runtime_error("cannot write to the emulated " + node);
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
}

void linuxSimulatedMouse::play(const ScriptedPath& path) {
    const auto start = std::chrono::steady_clock::now();
    int buttons = 0;
    for (const ScriptedPath::Report& report : path.reports()) {
        // An absolute schedule: a late report does not delay the ones after it.
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(report.offset));
        if (stopping) break;
        writeReport(report.dx, report.dy, buttons, report.buttons);
        buttons = report.buttons;
    }
    if (buttons) writeReport(0, 0, buttons, 0);
    std::this_thread::sleep_until(start + std::chrono::nanoseconds(path.duration()));
}

}  // namespace travik
