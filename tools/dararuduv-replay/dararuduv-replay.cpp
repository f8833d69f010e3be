// dararuduv-replay: runs a recording through one or more transfer functions offline, at full
// speed with the recorded times, and prints each frame's counts beside each function's pixels.
//
// The frames come from the library's replay: device (speed=0, times=original), so they are
// exactly the frames, buttons and time stamps that a program gets live from that device.

#include <cmath>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "RecordedFrames.h"
#include "ToolCommandLine.h"
#include "ToolOutput.h"
#include "travik/travik.h"

namespace {

using travik::ToolCommandLine;

// Replays a recording through several transfer functions and tabulates what each one makes of
// every frame. The manual sets out the options; main() checks them, builds the device, the display
// and a pair of function instances per --function, then reads the frames from the device. A single
// pass in recorded order feeds each frame to every instance, prints the row and adds to the path
// lengths. The summary is worked out from those sums once the pass is over.
ToolCommandLine::Manual manual() {
    ToolCommandLine::Manual m;
    m.name = "dararuduv-replay";
    m.summary = "run a recording through transfer functions offline";
    m.synopsis = "[OPTION]... FILE --function URI [--function URI]...";
    m.description =
        "Reads FILE, a recording of one pointing device in the format of 'libinput record'\n"
        "(as dararuduv-record writes it), and runs its frames through each function given,\n"
        "as fast as they are computed, with the recorded time stamps. It prints one line\n"
        "per frame: the time stamp (UTC, the recording's first-event time when its header\n"
        "comment gives it, else the file's times counted from 0), dx and dy in counts, the\n"
        "buttons held (1 left, 2 right, 4 middle, 8 side, 16 extra) and, for each function,\n"
        "its whole pixels (applyi) and its fractional pixels (applyd), each from an instance\n"
        "of its own so that neither changes the other's state. A summary per function\n"
        "follows: the path length in whole and fractional pixels, in millimetres on the\n"
        "display, and the gain (display millimetres per device millimetre, from the\n"
        "fractional pixels).\n"
        "\n"
        "The frames are those of the device 'replay:FILE' (see the README's \"Recording and\n"
        "replaying\"): the same functions fed live from that device produce the same pixels.";
    // The long names are the keys that main() uses to look the values up, so renaming one here
    // means renaming it there too.
    m.options = {
        {"function", 0, "URI",
         "Transfer function; give it several times for several functions, each in columns\n"
         "of its own, numbered in the order given.",
         true},
        {"device-cpi", 0, "N",
         "The device's resolution in counts per inch (default: the recording's \"cpi\"\n"
         "comment, else 400)."},
        {"display", 0, "URI",
         std::string("Display (default '") + travik::kToolDummyDisplay + "')."},
        {"csv", 0, "",
         "Write comma-separated values: timestamp_ns, dx, dy, buttons, then px, py, fx, fy of\n"
         "each function. The summary then goes to the standard error stream."},
        {"output", 'o', "FILE", "Write the frames to FILE instead of the standard output."},
    };
    m.operandName = "FILE";
    m.minOperands = 1;
    m.sections = {
        {"EXAMPLES",
         "dararuduv-replay stroke.yml --function 'constant:?cdgain=2' --function sigmoid:\n"
         "dararuduv-replay stroke.yml --function sigmoid: --device-cpi 800 --csv -o out.csv"},
    };
    return m;
}

// One --function with its running totals. The unique_ptr members make it movable but not copyable,
// so loops take it by reference.
struct Column {
    std::unique_ptr<travik::TransferFunction> whole;       // applyi
    std::unique_ptr<travik::TransferFunction> fractional;  // applyd
    // Sum of the lengths of the per-frame steps, not the distance between the first and last
    // position.
    double pathPixels = 0.0;            // whole pixels, applyi
    double pathFractionalPixels = 0.0;  // applyd
};

}  // namespace

// Returns 1 when the output can't be opened or written, 0 once everything is flushed.
int main(int argc, char** argv) {
    ToolCommandLine commandLine(manual());
    commandLine.parse(argc, argv);
    // minOperands sets only the lower bound; this also turns down a second FILE, since only
    // operands()[0] is read below.
    if (commandLine.operands().size() != 1)
        commandLine.fail("one recording FILE expected, not " +
                         std::to_string(commandLine.operands().size()));
    const std::vector<std::string> functionTexts = commandLine.texts("function");
    if (functionTexts.empty()) commandLine.fail("no --function given");
    for (const std::string& text : functionTexts) commandLine.checkURI("--function", text);
    const std::string displayText = commandLine.text("display", travik::kToolDummyDisplay);
    commandLine.checkURI("--display", displayText);
    // 0 stands for "not given": it lies below the accepted minimum of 1e-3, so it can't be
    // confused with a real value.
    const double cpi = commandLine.number("device-cpi", 0, 1e-3, 1e9);
    const bool csv = commandLine.isSet("csv");

    // The resolution is passed on as the text the user typed, not as the parsed number; an empty
    // text leaves the choice to the recording.
    const std::string deviceText = travik::RecordedFrames::deviceURI(
        commandLine.operands()[0], cpi > 0 ? commandLine.text("device-cpi", "") : "");
    std::unique_ptr<travik::ZevozozuDevice> input = commandLine.makeDevice("FILE", deviceText);
    std::unique_ptr<travik::DisplayDevice> output = commandLine.makeDisplay("--display", displayText);
    // Declared after input and output, whose raw pointers the functions are given, so the
    // functions are destroyed first.
    std::vector<Column> columns(functionTexts.size());
    for (std::size_t i = 0; i < functionTexts.size(); ++i) {
        columns[i].whole =
            commandLine.makeFunction("--function", functionTexts[i], input.get(), output.get());
        columns[i].fractional =
            commandLine.makeFunction("--function", functionTexts[i], input.get(), output.get());
    }

    const travik::RecordedFrames recording(*input);

    // Held by pointer so that the object outlives the try block that constructs it.
    std::unique_ptr<travik::ToolOutput> target;
    try {
        target.reset(new travik::ToolOutput(commandLine.text("output", "-")));
    } catch (const std::exception& error) {
        std::cerr << commandLine.program() << ": " << error.what() << std::endl;
        return 1;
    }
    std::ostream& out = target->stream();
    if (csv) {
        out << "timestamp_ns,dx,dy,buttons";
        // Columns are numbered from 1 in the order of the --function options: two functions give
        // px1,py1,fx1,fy1,px2,py2,fx2,fy2.
        for (std::size_t i = 1; i <= columns.size(); ++i)
            out << ",px" << i << ",py" << i << ",fx" << i << ",fy" << i;
        out << "\n";
    } else {
        out << "# " << input->getURI(false) << ", " << input->getResolution() << " cpi; display "
            << output->getURI(false) << ", " << output->getResolution() << " ppi\n";
        for (std::size_t i = 0; i < columns.size(); ++i)
            out << "# function " << i + 1 << ": " << columns[i].whole->getURI(false) << "\n";
        out << "# time dx dy buttons, then per function: px py fx fy\n";
    }
    double pathCounts = 0.0;
    // 17 significant digits let a reader recover each double exactly. The setting stays on the
    // stream until it is changed.
    out << std::setprecision(17);
    for (const travik::RecordedFrames::Frame& frame : recording.frames()) {
        // Steps of (3,4) and (0,2) add 5 + 2 = 7 counts, although the net movement is only about
        // 6.7.
        pathCounts += std::hypot(frame.dx, frame.dy);
        if (csv) out << frame.time << "," << frame.dx << "," << frame.dy << "," << frame.buttons;
        else
            out << travik::TimeStamp::int2string(frame.time) << " " << frame.dx << " " << frame.dy
                << " " << frame.buttons;
        // Frames without motion are passed on as well, so each instance sees every time stamp in
        // order.
        for (Column& column : columns) {
            int px = 0, py = 0;
            double fx = 0.0, fy = 0.0;
            column.whole->applyi(frame.dx, frame.dy, &px, &py, frame.time);
            column.fractional->applyd(frame.dx, frame.dy, &fx, &fy, frame.time);
            // The two sums can differ widely on slow diagonals: whole steps (1,0) and (0,1) add 2,
            // while fractional steps of (0.5,0.5) twice add about 1.41.
            column.pathPixels += std::hypot(px, py);
            column.pathFractionalPixels += std::hypot(fx, fy);
            const char* separator = csv ? "," : " ";
            out << separator << px << separator << py << separator << fx << separator << fy;
        }
        out << "\n";
    }

    std::ostream& summary = csv ? std::cerr : out;
    // Counts to inches to millimetres: 800 counts at 400 cpi are 2 inches, or 50.8 mm.
    const double deviceMm = pathCounts / input->getResolution() * 25.4;
    // Without CSV the summary shares the stream of the rows, so the precision must come back down
    // from 17 here.
    summary << (csv ? "" : "# ") << recording.frames().size() << " frames, device path "
            << std::setprecision(6) << pathCounts << " counts (" << deviceMm << " mm)\n";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Millimetres and gain from the fractional pixels: the whole ones carry the rounding.
        const double mm = columns[i].pathFractionalPixels / output->getResolution() * 25.4;
        // A recording without motion has a device path of 0, and the gain is then printed as 0
        // instead of dividing by it. Otherwise 192 pixels at 96 ppi are 50.8 mm, which over a
        // device path of 50.8 mm gives a gain of 1.
        summary << (csv ? "" : "# ") << "function " << i + 1 << " "
                << columns[i].whole->getURI(false) << ": path " << columns[i].pathPixels
                << " whole pixels, " << columns[i].pathFractionalPixels << " pixels (" << mm
                << " mm), gain " << (deviceMm > 0 ? mm / deviceMm : 0.0) << "\n";
    }
    // Buffered rows may fail only when they are flushed, so the exit status is decided after this
    // call.
    if (!target->flush()) {
        std::cerr << commandLine.program() << ": writing the output failed" << std::endl;
        return 1;
    }
    return 0;
}
