// dararuduv-plot: plots transfer functions -- output pixels per report and the gain against the
// input speed -- as an SVG picture, or writes the same numbers as a CSV table; with --input,
// plots what each function makes of a recorded stroke instead.

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CurveSampler.h"
#include "RecordedFrames.h"
#include "SchemeListing.h"
#include "SvgPlot.h"
#include "SystemSchemeRule.h"
#include "ToolCommandLine.h"
#include "ToolOutput.h"
#include "travik/travik.h"

namespace {

using travik::ToolCommandLine;

// With 800 counts per inch at 125 reports per second, the default sweep ends at 126 counts per
// report (worked out in plotCurves).
const char* const kDefaultDevice = "dummy:?cpi=800&hz=125";
// The sweep reaches this speed unless --max-counts says otherwise: past it people rarely move
// a mouse, and every curve of the library has reached its upper part.
const double kDefaultMaxMetresPerSecond = 0.5;
// At most this many speeds per curve; larger sweeps take every n-th count.
const int kMaxSamples = 400;
// plotCurves hands both counts to the sampler; manual() promises a mean taken after the function
// has settled, so the warm-up reports must stay ahead of the measured ones.
const int kWarmupReports = 16;
const int kMeasuredReports = 32;

// Builds the description that main gives to ToolCommandLine. The option names in it are the
// strings that the rest of this file passes to isSet, text, number and integer, so renaming one
// means changing both places.
ToolCommandLine::Manual manual() {
    ToolCommandLine::Manual m;
    m.name = "dararuduv-plot";
    m.summary = "plot transfer functions against input speed, or on a recorded stroke";
    m.synopsis = "[OPTION]... [--input FILE] FUNCTION-URI...";
    m.description =
        "Feeds each transfer function steady motion along x at every speed of a sweep, from 0\n"
        "to --max-counts counts per report, one report per update interval of the device, and\n"
        "records the mean output in pixels per report after the function has settled. The\n"
        "picture shows these pixels and the control-display gain (distance on the display over\n"
        "distance on the desk, through the device's counts per inch and the display's pixels\n"
        "per inch) against the speed in counts per report, with a second axis in metres per\n"
        "second from the device's resolution and report rate, and a legend of the URIs.\n"
        "\n"
        "Each function's pixel curve is one <path class=\"curve\"> element of the SVG, its gain\n"
        "curve one <path class=\"gain\">. The devices default to dummies, so the plot is the\n"
        "same on every machine.\n"
        "\n"
        "With --input FILE, the picture shows a recorded stroke instead: FILE is a recording\n"
        "of one pointing device in the format of 'libinput record' (as dararuduv-record\n"
        "writes it), read as the device 'replay:FILE' plays it (its frames and recorded\n"
        "times; see the README's \"Recording and replaying\"). Each function, an instance of\n"
        "its own, turns every frame into fractional pixels (applyd). The upper panel shows\n"
        "the pointer's path on the display, the running sum of these pixels from (0, 0), with\n"
        "y downward as on the display and equal scales on both axes; the lower one the pixels\n"
        "of each report, hypot(px, py), against its time in milliseconds after the first\n"
        "frame. Each function's path is one <path class=\"trajectory\"> whose coordinates are\n"
        "its display pixels, its pixels one <path class=\"pixels\">, in the colour the same\n"
        "function has in the curve plots. --device, --max-counts and --csv belong to the curve\n"
        "plots and are refused with --input (dararuduv-replay --csv writes the numbers); an\n"
        "unreadable or malformed FILE is refused with exit status 2 and the file and line.\n"
        "\n"
        "Every URI is checked strictly: an unknown key, a value that does not read or is out of\n"
        "range, a device or display without a finite positive resolution or rate, an 'interp:'\n"
        "directory without a usable table is refused with exit status 2 (see --list-schemes).\n"
        "'system:' plots the X server's acceleration as it is set; a 'system:' URI with keys\n"
        "other than 'server' would change the server, and that setting would outlive the plot,\n"
        "so it is refused: plot 'xorg:?num=...&den=...&thr=...' instead.";
    // The default device and display are spliced in from their constants, but the 0.5 m/s and the
    // floor of 10 under max-counts are plain text: a change to kDefaultMaxMetresPerSecond or to
    // the fallback in plotCurves has to be repeated here.
    m.options = {
        {"device", 0, "URI",
         std::string("Zevozozu device the functions work on (default '") + kDefaultDevice +
             "').\nIts counts per inch and report rate set the m/s axis."},
        {"display", 0, "URI",
         std::string("Display the functions work on (default '") + travik::kToolDummyDisplay +
             "')."},
        {"max-counts", 0, "N",
         "Last speed of the sweep, in counts per report (default: the speed of 0.5 m/s\n"
         "on the device, at least 10)."},
        {"csv", 0, "", "Write the numbers as a CSV table instead of the picture: one row per\n"
                       "speed; counts per report, m/s, then pixels and gain of each function."},
        {"input", 0, "FILE",
         "Plot the recorded stroke of FILE through each function instead of the curves."},
        {"device-cpi", 0, "N",
         "With --input, the device's resolution in counts per inch (default: the\n"
         "recording's \"cpi\" comment, else 400)."},
        {"output", 'o', "FILE", "Write to FILE instead of the standard output."},
        {travik::kListSchemesOption, 0, "", travik::kListSchemesHelp},
    };
    // Used in the refusals too: makeFunction and checkURI are given the same name as a literal.
    m.operandName = "FUNCTION-URI";
    // At least one, unless --list-schemes (checked in main).
    m.minOperands = 0;
    m.sections = {
        {"ENVIRONMENT",
         "ZEVOZOZU_FUNCTION\n"
         "       the function of an empty FUNCTION-URI ('')."},
        {"EXAMPLES",
         "dararuduv-plot 'sigmoid:' 'constant:?cdgain=2' 'windows:?slider=0&epp=1' -o gains.svg\n"
         "dararuduv-plot --device 'dummy:?cpi=1600&hz=1000' --csv 'osx:?setting=1'\n"
         "dararuduv-plot --input stroke.yml 'constant:?cdgain=1' sigmoid: -o stroke.svg"},
    };
    return m;
}

// A value that is not finite becomes an empty field, so the row keeps its number of columns and no
// "nan" or "inf" reaches the reader of the table. Others get ten significant digits: a third is
// written as 0.3333333333.
std::string csvNumber(double value) {
    if (!std::isfinite(value)) return "";
    std::ostringstream text;
    text.precision(10);
    text << value;
    return text.str();
}

// Writes the document to --output; 0, or 1 after a line on stderr when that fails.
int writeOutput(const ToolCommandLine& commandLine,
                const std::function<void(std::ostream&)>& write) {
    // Opening the target, writing and flushing all sit inside the try, so an exception from any of
    // them ends as one line on stderr and status 1.
    try {
        travik::ToolOutput target(commandLine.text("output", "-"));
        write(target.stream());
        // Streams buffer and by default do not throw, so a full disk may show up only here;
        // without this check the tool would report success for a truncated document.
        if (!target.flush()) {
            std::cerr << commandLine.program() << ": writing the output failed" << std::endl;
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << commandLine.program() << ": " << error.what() << std::endl;
        return 1;
    }
    return 0;
}

// One row per speed of the sampler, one pair of columns per curve. The curves must come from this
// same sampler: pixels and gains are indexed by the position of the speed, with no check of their
// length.
void writeCsv(std::ostream& out, const travik::CurveSampler& sampler,
              const std::vector<travik::Curve>& curves) {
    out << "counts_per_report,metres_per_second";
    for (const travik::Curve& curve : curves) {
        // A URI may contain commas, which would split the header, so the names pass through
        // csvField.
        out << "," << travik::ToolOutput::csvField(curve.label + " pixels") << ","
            << travik::ToolOutput::csvField(curve.label + " gain");
    }
    out << "\n";
    const std::vector<double> metres = sampler.speedsInMetresPerSecond();
    for (std::size_t k = 0; k < sampler.speedsInCounts().size(); ++k) {
        out << sampler.speedsInCounts()[k] << "," << csvNumber(metres[k]);
        for (const travik::Curve& curve : curves) {
            out << "," << csvNumber(curve.pixels[k]) << "," << csvNumber(curve.gains[k]);
        }
        out << "\n";
    }
}

// Samples every function over one shared device and display, then writes the picture or the table.
// The output is opened only after all sampling is done, so a URI refused on the way does not touch
// an existing file.
int plotCurves(const ToolCommandLine& commandLine, travik::DisplayDevice* output) {
    if (commandLine.isSet("device-cpi")) commandLine.fail("--device-cpi needs --input");
    std::unique_ptr<travik::ZevozozuDevice> input =
        commandLine.makeDevice("--device", commandLine.text("device", kDefaultDevice));

    const double cpi = input->getResolution();
    const double hz = input->getUpdateFrequency();
    // Metres per second to inches per second, to counts per second, to counts per report: 0.5 /
    // 0.0254 is about 19.69, times 800 is about 15748, over 125 is about 125.98, which rounds to
    // 126.
    const double countsAtDefault = kDefaultMaxMetresPerSecond / 0.0254 * cpi / hz;
    // The finiteness test comes before lround, whose result is unspecified for NaN or infinity. A
    // slow or fast-reporting device falls back to 10: 400 cpi at 1000 Hz gives only 7.9 counts.
    const long defaultMax = std::isfinite(countsAtDefault) && countsAtDefault > 10
                                ? std::lround(countsAtDefault)
                                : 10;
    const int maxCounts =
        static_cast<int>(commandLine.integer("max-counts", defaultMax, 1, 1000000));
    // Division rounded up, so that maxCounts / step never exceeds kMaxSamples: 126 and 400 give
    // step 1, 401 gives 2, and 1000 gives 3.
    const int step = (maxCounts + kMaxSamples - 1) / kMaxSamples;

    travik::CurveSampler sampler(input.get(), output, maxCounts, step, kWarmupReports,
                                 kMeasuredReports);
    std::vector<travik::Curve> curves;
    for (const std::string& uri : commandLine.operands()) {
        // A new instance for each operand, so no state leaks from one curve to the next, even when
        // the same URI is given twice. It is destroyed at the end of the iteration, before the
        // device it was made with.
        std::unique_ptr<travik::TransferFunction> function =
            commandLine.makeFunction("FUNCTION-URI", uri, input.get(), output);
        curves.push_back(sampler.sample(uri, *function));
    }

    // The lambda captures locals by reference, which holds because writeOutput calls it before
    // returning.
    return writeOutput(commandLine, [&](std::ostream& out) {
        // This return leaves only the lambda; writeOutput still flushes the table and sets the
        // exit status.
        if (commandLine.isSet("csv")) {
            writeCsv(out, sampler, curves);
            return;
        }
        std::ostringstream subtitle;
        subtitle << "device " << input->getURI(false, false) << " (" << cpi << " cpi, " << hz
                 << " Hz), display " << output->getURI(false) << " (" << output->getResolution()
                 << " ppi)";
        // The inverse of the conversion above, per single count: 0.0254 / 800 * 125 is 0.00396875
        // m/s, so 126 counts lie at about 0.5 m/s. Curves are added in operand order, which
        // decides their colours and legend lines.
        travik::SvgPlot plot(sampler.speedsInCounts(), 0.0254 / cpi * hz, subtitle.str());
        for (const travik::Curve& curve : curves) plot.add(curve);
        plot.write(out);
    });
}

// Makes the replay device, then the functions on it, then reads the frames once and traces each
// function over them. The device is declared before the functions, so it is destroyed after them.
int plotRecording(const ToolCommandLine& commandLine, travik::DisplayDevice* output) {
    // The recording is the device, and its stroke has no sweep and no table of its own.
    for (const char* curvesOnly : {"device", "max-counts", "csv"}) {
        // These options are refused rather than ignored, so that nobody takes the picture for one
        // that honours them.
        if (commandLine.isSet(curvesOnly))
            commandLine.fail(std::string("--") + curvesOnly +
                             " belongs to the curve plots and cannot be combined with --input" +
                             (std::string(curvesOnly) == "csv"
                                  ? " (dararuduv-replay --csv writes a recording's numbers)"
                                  : ""));
    }
    // Zero stands for "not given", which is unambiguous because the smallest value accepted is
    // 0.001. The number serves only for this test and the range check; the device URI receives the
    // text as typed, so no digits are lost by formatting a double.
    const double cpi = commandLine.number("device-cpi", 0, 1e-3, 1e9);
    const std::string file = commandLine.text("input", "");
    std::unique_ptr<travik::ZevozozuDevice> input = commandLine.makeDevice(
        "--input", travik::RecordedFrames::deviceURI(
                       file, cpi > 0 ? commandLine.text("device-cpi", "") : ""));
    std::vector<std::unique_ptr<travik::TransferFunction>> functions;
    for (const std::string& uri : commandLine.operands())
        functions.push_back(commandLine.makeFunction("FUNCTION-URI", uri, input.get(), output));

    const travik::RecordedFrames recording(*input);
    std::vector<travik::Stroke> strokes;
    // Functions and operands share their order, so index i pairs each instance with its own label,
    // and the strokes keep that order for colours and legend.
    for (std::size_t i = 0; i < functions.size(); ++i)
        strokes.push_back(travik::Stroke::trace(commandLine.operands()[i], *functions[i],
                                                recording.frames()));

    return writeOutput(commandLine, [&](std::ostream& out) {
        std::ostringstream subtitle;
        subtitle << "recording " << file << " (" << recording.frames().size() << " frames, "
                 << input->getResolution() << " cpi), display " << output->getURI(false) << " ("
                 << output->getResolution() << " ppi)";
        travik::SvgPlot::writeStrokes(out, strokes, subtitle.str());
    });
}

}  // namespace

// Handles the scheme listing first, checks every URI, then makes the display and hands over to one
// of the two plots, whose result is the exit status.
int main(int argc, char** argv) {
    ToolCommandLine commandLine(manual());
    commandLine.parse(argc, argv);
    // Comes before the operand check because the listing needs no FUNCTION-URI.
    if (commandLine.isSet(travik::kListSchemesOption)) {
        travik::writeSchemeListing(std::cout);
        return 0;
    }
    if (commandLine.operands().empty())
        commandLine.fail("missing FUNCTION-URI (see " + commandLine.program() + " --help)");

    const std::string displayText = commandLine.text("display", travik::kToolDummyDisplay);
    // All operands are checked before any function is made. If checking and making were
    // interleaved, an acceptable first URI would already be at work when a later one is refused.
    for (const std::string& uri : commandLine.operands()) {
        commandLine.checkURI("FUNCTION-URI", uri);
        // An empty result means that the URI sets nothing on the server; otherwise it is the URI
        // named in the message. This has to precede makeFunction, since the change would outlive
        // the process.
        const std::string setting = travik::serverSettingURI(uri);
        if (!setting.empty())
            commandLine.fail("FUNCTION-URI '" + uri + "': '" + setting +
                             "' would set the X server's pointer acceleration, and the setting "
                             "would outlive the plot; a plot only reads the server (plot "
                             "'system:', or 'xorg:' with the keys)");
    }
    // main owns the display; both plots borrow the raw pointer and destroy their functions before
    // returning, so it outlives everything made with it.
    std::unique_ptr<travik::DisplayDevice> output =
        commandLine.makeDisplay("--display", displayText);
    return commandLine.isSet("input") ? plotRecording(commandLine, output.get())
                                      : plotCurves(commandLine, output.get());
}
