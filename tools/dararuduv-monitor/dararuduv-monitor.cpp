// dararuduv-monitor: prints every motion report of a zevozozu device beside the pixels a
// transfer function makes of it, and a summary when interrupted.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DeviceAvailability.h"
#include "MotionMonitor.h"
#include "SchemeListing.h"
#include "SystemSchemeRule.h"
#include "ToolCommandLine.h"
#include "ToolOutput.h"
#include "travik/travik.h"

namespace {

using travik::ToolCommandLine;

// The texts and options that ToolCommandLine works from. The option names must agree with those
// main asks for, and the defaults told in the help with the values main passes.
ToolCommandLine::Manual manual() {
    ToolCommandLine::Manual m;
    m.name = "dararuduv-monitor";
    m.summary = "show the motion reports of a zevozozu device and what a function makes of them";
    m.synopsis = "[OPTION]...";
    m.description =
        "Opens a zevozozu device (an input device that reports relative motion and buttons: a\n"
        "mouse or a touchpad), a display and one or more transfer functions, and prints one\n"
        "line per motion report: the time stamp (UTC), the interval since the previous\n"
        "report, the latency (the time of arrival in the monitor's callback minus the\n"
        "report's time stamp, in microseconds: with the device's 'clock=kernel', the\n"
        "default, the time from the kernel to the application), the counts dx and dy, the\n"
        "buttons held (L, R, M; S and E for the side and extra buttons of a device URI with\n"
        "'buttons=5'), the pixels each function makes of the report, side by side, and a\n"
        "running estimate of the report rate. Interrupting it (Ctrl-C), or the end of the\n"
        "time of --duration or of the reports of --count, prints a summary: the number of\n"
        "reports, the median, 90th and 99th percentile and maximum of the intervals and of\n"
        "the latencies, the report rate of the median interval, and the distance travelled\n"
        "in counts and in pixels.\n"
        "\n"
        "Every frame the device sends is a report, also one that carries no motion and\n"
        "changes none of the reported buttons: a turn of the wheel, or a side button of a\n"
        "device that reports three buttons (the default), shows as a line of zero motion\n"
        "with the buttons unchanged. Such lines are not a fault.\n"
        "\n"
        "Notes about the device (bound, unplugged) go to the standard error stream, so that\n"
        "the standard output holds nothing but the reports and the summary.\n"
        "\n"
        "Every URI is checked strictly: an unknown key, a value that does not read or is out of\n"
        "range, a device or display without a finite positive resolution or rate is refused\n"
        "with exit status 2 (see --list-schemes). A 'system:' function with keys other than\n"
        "'server' sets the X server's pointer acceleration, and the setting outlives the\n"
        "monitor; it is refused unless --apply-system is given.\n"
        "\n"
        "Until the device is attached the monitor waits for it, and says why when the library\n"
        "found it but cannot read its node (\"cannot be read: Permission denied\": see\n"
        "\"Permissions\" in the README). With --no-wait it instead says what became of the\n"
        "device, lists the attached ones and exits with status 1.";
    // The last member, true for "function" alone, lets that option be given several times; main
    // reads it with texts and the others with calls that return one value.
    m.options = {
        {"device", 0, "URI",
         "Zevozozu device (default 'any:', the first attached device; see dararuduv-list).\n"
         "'default:' takes ZEVOZOZU_DEVICE."},
        {"display", 0, "URI",
         std::string("Display (default 'any:', the X display of DISPLAY, else the Wayland display\n"
                     "of WAYLAND_DISPLAY; without either a dummy display '") +
             travik::kToolDummyDisplay + "', with a note)."},
        {"function", 0, "URI",
         "Transfer function (default 'system:', the session's acceleration, when the display\n"
         "is an X or Wayland display, else 'sigmoid:'). Give it several times for several\n"
         "functions, each in columns of its own, numbered in the order given.",
         true},
        {"csv", 0, "",
         "Write comma-separated values: timestamp_ns, time, interval_ms, latency_us, dx, dy,\n"
         "buttons (1 left, 2 right, 4 middle; 8 side, 16 extra), then px and py of each\n"
         "function, and rate_hz. The summary then goes to the standard error stream."},
        {"output", 'o', "FILE", "Write the reports to FILE instead of the standard output."},
        {"duration", 0, "SECONDS", "Stop after this time."},
        {"count", 0, "N", "Stop after exactly N reports."},
        {"apply-system", 0, "",
         "Allow a 'system:' function whose keys set the X server's pointer acceleration\n"
         "(num, den, thr). The server keeps the setting after the monitor ends."},
        {travik::kListSchemesOption, 0, "", travik::kListSchemesHelp},
        {"no-wait", 0, "",
         "When the device is not attached once the discovery has had a moment (it names a\n"
         "node that cannot be read, or none that is there), say so, list the attached\n"
         "devices and exit with status 1 instead of waiting for it."},
    };
    m.minOperands = 0;
    m.sections = {
        {"ENVIRONMENT",
         "ZEVOZOZU_DEVICE, DISPLAY_DEVICE, ZEVOZOZU_FUNCTION\n"
         "       the objects of the URI 'default:' (devices) and '' (function).\n"
         "DISPLAY\n"
         "       the X display of 'any:'."},
        {"EXAMPLES",
         "dararuduv-monitor\n"
         "dararuduv-monitor --device 'any:?vendor=0x046d' --function 'constant:?cdgain=2'\n"
         "dararuduv-monitor --function 'constant:?cdgain=2' --function 'sigmoid:'\n"
         "dararuduv-monitor --device 'any:?buttons=5' --count 20\n"
         "dararuduv-monitor --csv -o reports.csv --duration 10"},
    };
    return m;
}

// Set by the signal handler and polled by the loop of main, which then leaves in the ordinary way
// and writes the summary.
std::atomic<bool> interrupted(false);

void onSignal(int) { interrupted = true; }

// Vendor and product are added only while the device is active; until then the URI is all there is
// to tell.
std::string identity(const travik::ZevozozuDevice& device) {
    const std::string uri = device.getURI(false, false).asString();
    if (!device.isActive()) return uri;
    return uri + " (" + device.getVendor() + " / " + device.getProduct() + ")";
}

// Whether the device is attached within the time the library's discovery takes at start-up
// (one pass over udev's devices on the library's event thread).
bool waitForDiscovery(const travik::ZevozozuDevice& device) {
    // An upper limit: the loop looks every 10 ms and returns as soon as the device is active.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!device.isActive() && !interrupted && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Asked again and not inferred from how the loop ended, so a device attached during the last
    // sleep still counts.
    return device.isActive();
}

}  // namespace

// Everything that can be refused is checked before anything is opened. Then come the display, the
// device, the functions that need both, the output and the monitor. Reports start only when the
// callback is set, after all of these are ready.
int main(int argc, char** argv) {
    ToolCommandLine commandLine(manual());
    commandLine.parse(argc, argv);
    // Handled first, since the listing needs no device, display or valid URI.
    if (commandLine.isSet(travik::kListSchemesOption)) {
        travik::writeSchemeListing(std::cout);
        return 0;
    }
    const std::string deviceText = commandLine.text("device", "any:");
    const std::string displayText = commandLine.text("display", "any:");
    commandLine.checkURI("--device", deviceText);
    commandLine.checkURI("--display", displayText);
    const std::vector<std::string> givenFunctions = commandLine.texts("function");
    // Every function is checked before the first one is made. A refused second --function
    // therefore leaves the X server's setting untouched, even if the first was allowed to change
    // it.
    for (const std::string& text : givenFunctions) {
        commandLine.checkURI("--function", text);
        // Empty when the URI would set nothing on the server; otherwise the setting is named in
        // the message.
        const std::string setting = travik::serverSettingURI(text);
        if (!setting.empty() && !commandLine.isSet("apply-system"))
            commandLine.fail("--function '" + text + "': '" + setting +
                             "' would set the X server's pointer acceleration, which outlives "
                             "the monitor; add --apply-system to allow it");
    }
    // -1 lies outside the accepted range of 0 to 1e9 and so means "not given". A duration of 0 is
    // valid: the loop then tells the state of the device once and ends.
    const double duration = commandLine.number("duration", -1, 0, 1e9);
    // Here too -1 means "no limit", as the smallest count accepted is 1.
    const long count = commandLine.integer("count", -1, 1, 2000000000);
    const bool csv = commandLine.isSet("csv");
    const bool noWait = commandLine.isSet("no-wait");

    // Made before the functions are chosen, because the default function depends on the kind of
    // display.
    std::unique_ptr<travik::DisplayDevice> output =
        commandLine.makeDisplayOrDummy("--display", displayText, travik::kToolDummyDisplay,
                                       nullptr);
    // Decides only the default: a function given on the command line is used whatever the display
    // is.
    const bool inSession = travik::systemFunctionSuits(*output);
    const std::vector<std::string> functionTexts =
        givenFunctions.empty() ? std::vector<std::string>{inSession ? "system:" : "sigmoid:"}
                               : givenFunctions;
    std::unique_ptr<travik::ZevozozuDevice> input = commandLine.makeDevice("--device", deviceText);
    // Done before the functions and the output are made, so that giving up here changes no pointer
    // setting and does not touch FILE.
    if (noWait && !waitForDiscovery(*input)) {
        travik::writeUnavailable(std::cerr, commandLine.program(), *input,
                                 *travik::ZevozozuDeviceManager::get());
        return 1;
    }
    // Made in order, destroyed before the devices they use.
    std::vector<std::unique_ptr<travik::TransferFunction>> functions;
    // The columns hold plain pointers into functions. That vector is declared before the monitor
    // and so outlives it.
    std::vector<travik::MotionMonitor::Column> columns;
    for (const std::string& text : functionTexts) {
        functions.push_back(commandLine.makeFunction("--function", text, input.get(), output.get()));
        // Stays valid when functions grows: only the unique_ptr objects move, not the functions
        // they own.
        columns.push_back({text, functions.back().get()});
    }

    std::unique_ptr<travik::ToolOutput> target;
    try {
        // Opened only now, so that a command refused for its URIs does not get as far as FILE.
        target.reset(new travik::ToolOutput(commandLine.text("output", "-")));
    } catch (const std::exception& error) {
        std::cerr << commandLine.program() << ": " << error.what() << std::endl;
        return 1;
    }
    std::ostream& out = target->stream();

    // Names the objects really in use, which the command line does not tell when they come from
    // defaults.
    std::cerr << commandLine.program() << ": display " << output->getURI(false) << " ("
              << output->getResolution() << " ppi), function"
              << (functions.size() > 1 ? "s " : " ");
    for (std::size_t i = 0; i < functions.size(); ++i) {
        std::cerr << (i ? ", " : "") << functions[i]->getURI(false);
    }
    std::cerr << std::endl;
    travik::MotionMonitor monitor(out, csv, columns, input.get(), output.get());
    // Set before the callback, so that the limit holds from the first report on.
    if (count > 0) monitor.limitReports(static_cast<std::size_t>(count));
    // Written before the callback is set, or a report could come out ahead of the header.
    monitor.writeHeader();

    // From here on Ctrl-C ends the loop and not the process, so that the summary is still written.
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    // From here until the callback is removed, reports reach the monitor outside the control of
    // this loop, which meanwhile asks it only whether the limit is reached. The monitor must stay
    // alive for that whole time.
    input->setZevozozuCallback(travik::MotionMonitor::callback, &monitor);

    // The duration counts from here, so it includes the time spent waiting for a device that is
    // not attached yet.
    const auto start = std::chrono::steady_clock::now();
    bool wasActive = false;
    // Forces the first note. Without it, a device that is absent at the start and has no reason to
    // tell would match the initial values, and the monitor would wait in silence.
    bool told = false;
    std::string toldNote;
    // The loop handles no reports. It tells changes in the state of the device and checks the
    // conditions for ending, about every 10 ms.
    while (!interrupted) {
        const bool active = input->isActive();
        // While waiting, why: the library may find the node only after the first note.
        const std::string note =
            active ? "" : travik::unreadableNote(*input, *travik::ZevozozuDeviceManager::get());
        // A line is written only when something changed. A device that is first missing and then
        // found unreadable gives two lines, "not attached (waiting)" and the same with the reason;
        // the passes in between write nothing.
        if (active != wasActive || !told || note != toldNote) {
            std::cerr << commandLine.program() << ": device " << identity(*input)
                      << (active ? " active, reporting at " : " not attached (waiting)");
            if (active) std::cerr << input->getUpdateFrequency() << " Hz";
            if (!note.empty()) std::cerr << ": " << note;
            std::cerr << std::endl;
            wasActive = active;
            told = true;
            toldNote = note;
        }
        // Compared as a floating-point number of seconds, so fractions such as 0.5 work. The end
        // can come one pass late, by about 10 ms.
        if (duration >= 0 && std::chrono::steady_clock::now() - start >=
                                 std::chrono::duration<double>(duration)) {
            break;
        }
        // This check only ends the wait. It could not keep the count exact by itself: at 1000 Hz
        // some ten reports arrive between two passes, so the monitor has to hold the limit.
        if (monitor.limitReached()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On return no report runs any more: the monitor and the function are the main thread's.
    input->setZevozozuCallback(nullptr, nullptr);
    // With --csv the summary is kept out of the output, whose rows must all have the columns of
    // the header.
    monitor.writeSummary(csv ? std::cerr : out);
    // Comes after the summary, so that a failure to write any of the output, for instance on a
    // full disk, ends in status 1.
    if (!target->flush()) {
        std::cerr << commandLine.program() << ": writing the output failed" << std::endl;
        return 1;
    }
    return 0;
}
