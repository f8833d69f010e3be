// dararuduv-record: records one device's events, every event of every frame with its kernel
// time, in the recording format of `libinput record` (RecordingWriter.h).

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RecordingWriter.h"
#include "ToolCommandLine.h"
#include "ToolOutput.h"
#include "linuxEventNode.h"
#include "travik/travik.h"

namespace {

using travik::RecordedEvent;
using travik::ToolCommandLine;

ToolCommandLine::Manual manual() {
    ToolCommandLine::Manual m;
    m.name = "dararuduv-record";
    m.summary = "record a zevozozu device's events";
    m.synopsis = "[OPTION]...";
    m.description =
        "Records the events of one device -- every event of every frame, with the time the\n"
        "kernel gave it -- until interrupted (Ctrl-C), --duration or --count, in the YAML\n"
        "recording format of `libinput record` (version 1, one device): the node, the evdev\n"
        "name, id, codes and properties, the udev properties, and the events with their times\n"
        "relative to the first event. The tools that read such recordings read these files.\n"
        "\n"
        "The device is found by the library (the URI of --device, as for the other tools);\n"
        "the recorder then opens its node itself, read-only, and writes every event as it\n"
        "reads it. A comment at the top holds what the format has no field for, one\n"
        "\"# dararuduv-<key>: <value>\" line each: the library's URI of the device (uri), its\n"
        "resolution (cpi), its rate (rate-hz, rate-known), where the times come from (times)\n"
        "and the wall-clock time of the first event (first-event: seconds since the epoch\n"
        "with six decimals, then the date in UTC).\n"
        "\n"
        "A mouse node (/dev/input/mouseN, /dev/input/mice) has no evdev events and no times:\n"
        "its reports, as the library decodes them, are written as EV_KEY, EV_REL and\n"
        "SYN_REPORT events with the times they were read, marked \"times: read\".\n"
        "\n"
        "While writing to a file the recorder shows its progress on the standard error\n"
        "stream once a second: the frames so far, their rate in the last second and the time\n"
        "elapsed.";
    // The long names are the keys main() asks the command line for, as in number("duration", ...),
    // so a renamed option needs the same change there.
    m.options = {
        {"device", 0, "URI",
         "Zevozozu device (default 'any:', the first attached device; see dararuduv-list)."},
        {"output", 'o', "FILE", "Write the recording to FILE instead of the standard output."},
        {"duration", 0, "SECONDS", "Stop after this many seconds of recording."},
        {"count", 0, "N", "Stop after N frames."},
    };
    m.minOperands = 0;
    m.sections = {
        {"EXAMPLES", "dararuduv-record -o stroke.yml\n"
                     "dararuduv-record --device input:/dev/input/event5 --duration 10 -o a.yml\n"
                     "libinput analyze recording stroke.yml"},
    };
    return m;
}

// Set by the signal handler, polled by waitForDevice() and by the recording loop. The handler does
// nothing but store the flag, as little else is permitted inside a signal handler; the output is
// finished later in main().
std::atomic<bool> interrupted(false);

void onSignal(int) { interrupted = true; }

// The frames of a mouse node: the library's reports, written as frames on its thread and
// taken by the main thread.
struct ReportQueue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::vector<RecordedEvent>> frames;
    int buttons = 0;  // the report thread's own: the buttons of the previous report

    static void onReport(void* context, travik::TimeStamp::nanotime timestamp, int dx, int dy,
                         int buttons) {
        ReportQueue& queue = *static_cast<ReportQueue*>(context);
        // The timestamp comes in nanoseconds and is cut to the whole microseconds that a recording
        // uses. Passing the previous buttons lets reportFrame() write only those that changed; the
        // frame is built before the lock is taken, so the main thread is not held up by it.
        std::vector<RecordedEvent> frame =
            travik::reportFrame(timestamp / 1000, dx, dy, queue.buttons, buttons);
        queue.buttons = buttons;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            queue.frames.push_back(std::move(frame));
        }
        // Notifying after the lock's scope has ended lets the woken thread take the mutex at once.
        queue.arrived.notify_one();
    }

    // Appends the waiting frames to out in the order of their reports. When the timeout passes
    // without a report, out is left as it was, which gives the caller a regular chance to check
    // its own limits.
    void take(int timeoutMilliseconds, std::vector<std::vector<RecordedEvent>>& out) {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers both a wakeup without cause and frames that were queued before the
        // wait began, whose notification has already gone by.
        arrived.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                         [&] { return !frames.empty(); });
        while (!frames.empty()) {
            out.push_back(std::move(frames.front()));
            frames.pop_front();
        }
    }
};

// Once a second: "<program>: 1234 frames, 125 Hz, 10 s".
class Progress {
public:
    Progress(const std::string& program, bool shown) : program(program), shown(shown) {}

    void update(std::uint64_t frames, double elapsedSeconds) {
        // The printed rate is simply the number of frames since the last line, as lines are about
        // a second apart: 1109 frames and then 1234 show as 125 Hz.
        if (!shown || elapsedSeconds < nextSeconds) return;
        // The carriage return overwrites the previous line in place, and the trailing spaces cover
        // what a longer one left behind.
        std::fprintf(stderr, "\r%s: %llu frames, %llu Hz, %.0f s   ", program.c_str(),
                     static_cast<unsigned long long>(frames),
                     static_cast<unsigned long long>(frames - framesAtLast), elapsedSeconds);
        std::fflush(stderr);
        framesAtLast = frames;
        nextSeconds += 1;
        written = true;
    }
    // Moves off the progress line so that the next message starts on a line of its own; nothing is
    // printed when no progress was shown.
    void end() {
        if (written) std::fputc('\n', stderr);
    }

private:
    std::string program;
    bool shown;
    double nextSeconds = 1;
    std::uint64_t framesAtLast = 0;
    bool written = false;
};

// Waits until the library has bound the device to a node; false when interrupted first.
bool waitForDevice(const ToolCommandLine& commandLine, const travik::ZevozozuDevice& device) {
    // A device that binds within half a second is taken without a message; after that the notice
    // appears once, however long the wait lasts.
    const auto noteAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    bool noted = false;
    while (!device.isActive()) {
        if (interrupted) return false;
        if (!noted && std::chrono::steady_clock::now() > noteAt) {
            std::cerr << commandLine.program() << ": waiting for " << device.getURI(false)
                      << " to be attached" << std::endl;
            noted = true;
        }
        // The short sleep bounds how long an interrupt or a newly bound device goes unnoticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ToolCommandLine commandLine(manual());
    commandLine.parse(argc, argv);
    const std::string deviceText = commandLine.text("device", "any:");
    commandLine.checkURI("--device", deviceText);
    const double durationSeconds = commandLine.number("duration", -1, 0, 1e9);
    const long frameLimit = commandLine.integer("count", -1, 1, 2000000000L);
    const std::string outputPath = commandLine.text("output", "-");

    // Installed before the wait for the device, so that Ctrl-C there ends with a message, and
    // during the recording it ends the loop and lets the file be completed instead of killing the
    // process.
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    std::unique_ptr<travik::ZevozozuDevice> device = commandLine.makeDevice("--device", deviceText);
    if (!waitForDevice(commandLine, *device)) {
        std::cerr << commandLine.program() << ": interrupted before " << device->getURI(false)
                  << " was attached" << std::endl;
        return 1;
    }
    // Read after the wait because its path is used from here on as the node to open, to describe
    // and to look up in udev.
    const travik::URI bound = device->getURI(false);
    const std::string node = bound.path;
    if (node.compare(0, 5, "/dev/") != 0) {
        std::cerr << commandLine.program() << ": device " << bound << " names no node to record"
                  << std::endl;
        return 1;
    }

    travik::RecordingNotes notes;
    notes.program = commandLine.versionText();
    notes.deviceURI = bound.asString();
    notes.cpi = device->getResolution();
    double unknown = -1;
    // The first call offers -1 as the answer for an unknown rate, so a positive result means that
    // the rate is known. The second call, without that argument, gives the rate to record in
    // either case.
    notes.rateKnown = device->getUpdateFrequency(&unknown) > 0;
    notes.rateHz = device->getUpdateFrequency();
    notes.readTimes = !travik::isEventNode(node);

    // Stays null for a mouse node; the loop and the cleanup test this pointer to tell the two
    // sources of frames apart.
    std::unique_ptr<travik::linuxEventNode> eventNode;
    travik::RecordedDevice description;
    ReportQueue reports;
    try {
        if (notes.readTimes) {
            // The buttons the library reports for it: 3, or 5 when its URI says so.
            int buttonCount = 3;
            travik::URI::getQueryArg(device->getURI(true).query, "buttons", &buttonCount);
            description = travik::describeMouseNode(node, device->getProduct(),
                                                    device->getVendorID(),
                                                    device->getProductID(), buttonCount);
            // Reports may queue up from here on, before the loop starts to take them.
            device->setZevozozuCallback(ReportQueue::onReport, &reports);
        } else {
            eventNode.reset(new travik::linuxEventNode(node));
            description = eventNode->describe();
        }
    } catch (const std::exception& error) {
        std::cerr << commandLine.program() << ": " << error.what() << std::endl;
        return 1;
    }
    // Neither way of describing a node fills these in, so they are added here for both kinds.
    description.udevProperties = travik::linuxUdevProperties(node);

    std::unique_ptr<travik::ToolOutput> target;
    try {
        // The output comes after the device has been described, so a node that cannot be opened or
        // queried ends the run before the output is touched.
        target.reset(new travik::ToolOutput(outputPath));
    } catch (const std::exception& error) {
        std::cerr << commandLine.program() << ": " << error.what() << std::endl;
        return 1;
    }
    travik::RecordingWriter writer(target->stream(), description, notes, travik::linuxSystem(),
                                   travik::linuxEventNames());
    // With "-" the recording goes to standard output, and the start message, the progress and the
    // summary are left out.
    const bool toFile = outputPath != "-";
    if (toFile)
        std::cerr << commandLine.program() << ": recording " << bound << " (" << node << ") to "
                  << outputPath << "; Ctrl-C ends" << std::endl;

    Progress progress(commandLine.program(), toFile);
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Kept outside the loop because a frame may be split between two reads: after REL_X,
    // SYN_REPORT, REL_Y one frame is complete, and REL_Y waits here for its own SYN_REPORT. Events
    // still waiting when the loop ends are not written.
    std::vector<RecordedEvent> pending;  // the events of the frame being read
    std::vector<std::vector<RecordedEvent>> frames;
    int status = 0;
    bool full = false;
    // A negative duration means no limit. Both sources below wait at most 100 ms, which bounds how
    // late an interrupt or the end of the duration is noticed when the device is idle.
    while (!interrupted && !full && (durationSeconds < 0 || elapsed() < durationSeconds)) {
        try {
            if (eventNode) {
                std::vector<RecordedEvent> events;
                eventNode->read(100, events);
                for (const RecordedEvent& event : events) {
                    pending.push_back(event);
                    if (event.type == 0 && event.code == 0) {
                        frames.push_back(std::move(pending));
                        // A moved-from vector has an unspecified content, so it is emptied before
                        // the next frame is collected.
                        pending.clear();
                    }
                }
            } else {
                reports.take(100, frames);
            }
        } catch (const std::exception& error) {
            std::cerr << commandLine.program() << ": " << error.what() << std::endl;
            // Leaves the loop instead of returning, so that the frames recorded before the failure
            // still become a complete file; the exit status tells of the failure.
            status = 1;
            break;
        }
        for (const std::vector<RecordedEvent>& frame : frames) {
            // One pass may bring more frames than the limit leaves room for: with --count 10,
            // eight written and five waiting, two are written and three dropped.
            if (frameLimit > 0 && writer.frames() >= static_cast<std::uint64_t>(frameLimit)) break;
            writer.writeFrame(frame);
        }
        frames.clear();
        full = frameLimit > 0 && writer.frames() >= static_cast<std::uint64_t>(frameLimit);
        progress.update(writer.frames(), elapsed());
    }
    // The callback holds a pointer to reports, which is destroyed before device because it was
    // declared later, so it is cleared as soon as the loop is over.
    if (!eventNode) device->setZevozozuCallback(nullptr, nullptr);
    writer.finish();
    progress.end();
    // Checked only after finish() has written the last text. A failed write gives status 1 and
    // leaves out the summary.
    if (!target->flush()) {
        std::cerr << commandLine.program() << ": cannot write " << outputPath << std::endl;
        return 1;
    }
    // The time is cut to whole seconds, so 9.98 shows as 9.
    if (toFile)
        std::cerr << commandLine.program() << ": " << writer.frames() << " frames in "
                  << static_cast<long>(elapsed()) << " s" << std::endl;
    return status;
}
