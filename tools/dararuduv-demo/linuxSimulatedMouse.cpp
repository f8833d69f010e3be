#include "linuxSimulatedMouse.h"

#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "linuxEvdevFrames.h"
#include "linuxFixture.h"
#include "linuxTestbed.h"

namespace travik {

using emulation::linuxEvdevFrames;

bool linuxSimulatedMouse::underUmockdev() { return emulation::linuxTestbed::underUmockdev(); }

std::string linuxSimulatedMouse::executablePath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return "";
    path[length] = '\0';
    return path;
}

linuxSimulatedMouse::linuxSimulatedMouse(std::string descriptionPath)
    : description(std::move(descriptionPath)), stopping(false) {}

// Removes the testbed's directory. The library's reader of the node then sees it hang up; the
// process is about to end.
linuxSimulatedMouse::~linuxSimulatedMouse() = default;

void linuxSimulatedMouse::start() {
    const emulation::linuxFixture mouse = emulation::linuxFixture::load(description, false);
    for (const std::string& each : mouse.nodes()) {
        if (node.empty() && each.compare(0, 16, "/dev/input/event") == 0) node = each;
    }
    if (node.empty())
        throw std::runtime_error("\"" + description + "\" describes no input/eventN node");
    testbed.reset(new emulation::linuxTestbed());
    testbed->load(mouse);
    testbed->node(node);  // throws when the testbed did not make it
}

void linuxSimulatedMouse::writeReport(int dx, int dy, int buttonsBefore, int buttonsAfter) {
    testbed->write(node, linuxEvdevFrames::bytes(
                             linuxEvdevFrames::report(dx, dy, buttonsBefore, buttonsAfter)));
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
