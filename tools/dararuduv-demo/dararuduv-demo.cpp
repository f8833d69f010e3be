// dararuduv-demo: the whole chain on any machine -- a mouse (a real one, or one emulated by
// umockdev that moves along a scripted path), its reports, and what two or three transfer
// functions make of each report, side by side.
//
// Without a real mouse the demo runs itself again under umockdev-wrapper with --simulate:
// umockdev's preload library must be in place before the library's device discovery starts,
// and starting it from inside a running process is not possible. The new process makes the
// testbed, adds the emulated mouse (data/simulated-mouse.umockdev) and plays its path
// (data/simulated-mouse.path) into the event node, while the library reads the node as it
// reads any mouse.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MotionMonitor.h"
#include "ScriptedPath.h"
#include "SystemSchemeRule.h"
#include "ToolCommandLine.h"
#include "ToolOutput.h"
#include "linuxSimulatedMouse.h"
#include "travik/travik.h"

namespace {

using travik::ToolCommandLine;

// Set in the environment of the process run under umockdev-wrapper, so that a wrapper that
// fails to load the preload library ends in a message, not in a loop of re-runs.
const char* const kWrappedVariable = "DARARUDUV_DEMO_UNDER_UMOCKDEV";
// The virtual device that merges all mice; it is there without any mouse attached.
const char* const kMergedMice = "input:/dev/input/mice";

ToolCommandLine::Manual manual() {
    ToolCommandLine::Manual m;
    m.name = "dararuduv-demo";
    m.summary = "show a mouse's reports through several transfer functions";
    m.synopsis = "[OPTION]... [FUNCTION-URI]...";
    m.description =
        "Shows the chain of the library on any machine: the motion reports of a mouse, and\n"
        "beside each report the pixels that each transfer function makes of it, as\n"
        "dararuduv-monitor prints them, then a summary.\n"
        "\n"
        "When a mouse is attached (a device other than the merged " + std::string(kMergedMice) +
        "),\n"
        "it is used for --duration seconds: move it. Otherwise, or with --simulate, the demo\n"
        "runs itself under umockdev-wrapper with a USB mouse emulated by umockdev that moves\n"
        "along a scripted path: a slow drift, a medium stroke, a drag with the left button\n"
        "held, a fast flick and a right click, in about four seconds.\n"
        "\n"
        "The functions are the FUNCTION-URIs, by default 'constant:?cdgain=2' (or 'system:',\n"
        "the session's acceleration, under X or Wayland), 'sigmoid:' and\n"
        "'windows:?slider=0&epp=1'.";
    m.options = {
        {"simulate", 0, "", "Use the emulated mouse even when a real one is attached."},
        {"display", 0, "URI",
         std::string("Display (default 'any:', the X display, else the Wayland display; without\n"
                     "either a dummy display '") + travik::kToolDummyDisplay + "', with a note)."},
        {"duration", 0, "SECONDS", "How long to show a real mouse (default 10)."},
        {"data", 0, "DIR",
         "Where simulated-mouse.umockdev and simulated-mouse.path are (default: the\n"
         "share/dararuduv folder beside the program's bin folder)."},
    };
    m.operandName = "FUNCTION-URI";
    m.minOperands = 0;
    m.sections = {
        {"FILES",
         "<prefix>/share/dararuduv/simulated-mouse.umockdev\n"
         "       the emulated mouse: its sysfs attributes, udev properties and nodes.\n"
         "<prefix>/share/dararuduv/simulated-mouse.path\n"
         "       its scripted path, one command per line ('#' starts a comment):\n"
         "       'rate HZ' (reports per second while moving, default 125), 'pause MS',\n"
         "       'press L|R|M', 'release L|R|M', and 'stroke MS DX DY', a stroke of MS\n"
         "       milliseconds covering DX, DY counts whose speed rises from rest and falls\n"
         "       back to rest."},
        {"EXAMPLES",
         "dararuduv-demo\n"
         "dararuduv-demo --simulate 'constant:?cdgain=1' 'osx:?setting=1'"},
    };
    return m;
}

std::atomic<bool> interrupted(false);
// The emulated mouse while it plays its path, so that Ctrl-C ends the path early.
std::atomic<travik::linuxSimulatedMouse*> playing(nullptr);

void onSignal(int) {
    interrupted = true;
    travik::linuxSimulatedMouse* mouse = playing.load();
    if (mouse) mouse->stop();
}

std::string dataDirectory(const ToolCommandLine& commandLine) {
    if (commandLine.isSet("data")) return commandLine.text("data", "");
    const std::string self = travik::linuxSimulatedMouse::executablePath();
    const std::string::size_type slash = self.rfind('/');
    if (slash == std::string::npos) return "share/dararuduv";
    return self.substr(0, slash) + "/../share/dararuduv";
}

// The first attached device other than the merged mice, found by the library's discovery
// within a short wait; empty when there is none.
std::string realMouse() {
    travik::ZevozozuDeviceManager* manager = travik::ZevozozuDeviceManager::get();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const travik::ZevozozuDeviceDescriptor& descriptor : manager->getDescriptors()) {
            if (descriptor.uri.asString() != kMergedMice) return descriptor.uri.asString();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
}

// Runs this program again under umockdev-wrapper with --simulate; returns only on failure.
int runSimulated(const ToolCommandLine& commandLine, int argc, char** argv) {
    if (std::getenv(kWrappedVariable)) {
        std::cerr << commandLine.program()
                  << ": umockdev-wrapper did not load umockdev's preload library" << std::endl;
        return 1;
    }
    const std::string self = travik::linuxSimulatedMouse::executablePath();
    std::vector<std::string> arguments = {"umockdev-wrapper", self.empty() ? argv[0] : self,
                                          "--simulate"};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--simulate") != 0) arguments.push_back(argv[i]);
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    setenv(kWrappedVariable, "1", 1);
    std::cout.flush();
    std::cerr.flush();
    execvp(pointers[0], pointers.data());
    std::cerr << commandLine.program() << ": cannot run umockdev-wrapper (" << std::strerror(errno)
              << "); the emulated mouse needs umockdev (scripts/install-deps installs it)"
              << std::endl;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    ToolCommandLine commandLine(manual());
    commandLine.parse(argc, argv);
    const double duration = commandLine.number("duration", 10, 0, 1e9);
    const std::string displayText = commandLine.text("display", "any:");
    commandLine.checkURI("--display", displayText);
    for (const std::string& uri : commandLine.operands()) commandLine.checkURI("FUNCTION-URI", uri);

    // --simulate runs the emulation under umockdev's preload library, which this program puts
    // in place itself. Without --simulate a process under umockdev (a test's testbed) looks
    // for a mouse there as it would on real hardware.
    const bool simulated =
        commandLine.isSet("simulate") && travik::linuxSimulatedMouse::underUmockdev();
    if (!simulated && commandLine.isSet("simulate")) return runSimulated(commandLine, argc, argv);

    // The emulated mouse comes before anything starts the device discovery.
    std::unique_ptr<travik::linuxSimulatedMouse> mouse;
    travik::ScriptedPath path;
    std::string deviceText;
    if (simulated) {
        const std::string data = dataDirectory(commandLine);
        try {
            path = travik::ScriptedPath::load(data + "/simulated-mouse.path");
            mouse.reset(new travik::linuxSimulatedMouse(data + "/simulated-mouse.umockdev"));
            mouse->start();
        } catch (const std::exception& error) {
            std::cerr << commandLine.program() << ": " << error.what() << std::endl;
            return 1;
        }
        deviceText = "input:" + mouse->eventNode();
    }

    if (!simulated) {
        deviceText = realMouse();
        if (deviceText.empty()) {
            std::cerr << commandLine.program()
                      << ": no mouse attached; emulating one with umockdev" << std::endl;
            return runSimulated(commandLine, argc, argv);
        }
    }

    std::unique_ptr<travik::DisplayDevice> output =
        commandLine.makeDisplayOrDummy("--display", displayText, travik::kToolDummyDisplay,
                                       nullptr);
    const bool inSession = travik::systemFunctionSuits(*output);
    std::vector<std::string> functionTexts = commandLine.operands();
    if (functionTexts.empty()) {
        functionTexts = {inSession ? "system:" : "constant:?cdgain=2", "sigmoid:",
                         "windows:?slider=0&epp=1"};
    }

    std::unique_ptr<travik::ZevozozuDevice> input = commandLine.makeDevice("device", deviceText);
    std::vector<std::unique_ptr<travik::TransferFunction>> functions;
    std::vector<travik::MotionMonitor::Column> columns;
    for (const std::string& text : functionTexts) {
        functions.push_back(
            commandLine.makeFunction("FUNCTION-URI", text, input.get(), output.get()));
        columns.push_back({text, functions.back().get()});
    }

    std::unique_ptr<travik::ToolOutput> target;
    try {
        target.reset(new travik::ToolOutput("-"));
    } catch (const std::exception& error) {
        std::cerr << commandLine.program() << ": " << error.what() << std::endl;
        return 1;
    }
    std::ostream& out = target->stream();
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);

    // The device binds as soon as the discovery has found it.
    const auto bindDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!input->isActive() && !interrupted && std::chrono::steady_clock::now() < bindDeadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!input->isActive()) {
        std::cerr << commandLine.program() << ": the mouse " << deviceText << " never became active"
                  << std::endl;
        return 1;
    }
    out << (simulated ? "Simulated mouse" : "Mouse") << ": " << input->getURI(false, false) << " ("
        << input->getVendor() << " / " << input->getProduct() << ", " << input->getResolution()
        << " cpi, " << input->getUpdateFrequency() << " Hz)\n"
        << "Display: " << output->getURI(false) << " (" << output->getResolution() << " ppi)\n";
    out << "\n";
    travik::MotionMonitor monitor(out, false, columns, input.get(), output.get());
    monitor.writeHeader();
    input->setZevozozuCallback(travik::MotionMonitor::callback, &monitor);
    // Said once the reports are shown, not before.
    if (!simulated) {
        std::cerr << commandLine.program() << ": move the mouse (" << duration
                  << " s, Ctrl-C ends)" << std::endl;
    }

    if (simulated) {
        playing = mouse.get();
        try {
            mouse->play(path);
        } catch (const std::exception& error) {
            std::cerr << commandLine.program() << ": " << error.what() << std::endl;
        }
        playing = nullptr;
    } else {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(duration);
        while (!interrupted && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    input->setZevozozuCallback(nullptr, nullptr);
    out << "\n";
    monitor.writeSummary(out);
    if (!target->flush()) return 1;
    // The functions go before the device they use, the device leaves the manager before the
    // emulated mouse (and its testbed) goes.
    functions.clear();
    input.reset();
    return 0;
}
