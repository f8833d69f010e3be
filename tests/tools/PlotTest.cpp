// dararuduv-plot from the build tree: the SVG renders (rsvg-convert) with one curve per
// function, and the CSV table holds the values that the functions' definitions give; with
// --input, each function's path on the display is the running sum of the pixels it makes of
// the recording's frames as the replay: device delivers them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ToolProcess.h"
#include "travik/travik.h"

namespace travik {
namespace test {
namespace {

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::string::size_type at = text.find(what); at != std::string::npos;
         at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// A scratch file in the build tree, removed by the destructor.
struct ScratchFile {
    explicit ScratchFile(const std::string& name)
        : path(std::string(TRAVIK_TEST_BUILD_DIR) + "/tests/plot-test-" + name) {
        std::remove(path.c_str());
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    std::string path;
};

// Width and height from a PNG's IHDR chunk (big-endian, at bytes 16 and 20).
bool pngSize(const std::string& png, unsigned* width, unsigned* height) {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    auto word = [&](std::size_t at) {
        return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    *width = word(16);
    *height = word(20);
    return true;
}

const std::vector<std::vector<std::string>> kFunctionSets = {
    {"sigmoid:"},
    {"constant:?cdgain=2", "windows:?slider=0&epp=1", "xorg:?num=2&den=1&thr=4"},
    {"naive:", "osx:?setting=1", "sigmoid:?gmin=2&gmax=8", "xorg:polynomial",
     "subpixel:?transFunc=sigmoid%3A&cardinality=1000&widgetSize=200"},
};

TEST(PlotTest, TheSvgRendersWithOneCurvePerFunction) {
    const std::string rsvg = TRAVIK_RSVG_CONVERT;
    if (rsvg.empty()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    for (const std::vector<std::string>& functions : kFunctionSets) {
        ScratchFile svg("curves.svg");
        ScratchFile png("curves.png");
        std::vector<std::string> argv = {toolPath("dararuduv-plot"), "-o", svg.path};
        argv.insert(argv.end(), functions.begin(), functions.end());
        const ToolResult plotted = ToolProcess::run(argv);
        ASSERT_EQ(plotted.status, 0) << plotted.err;
        EXPECT_EQ(plotted.out, "") << "-o writes the file only";
        const std::string text = fileText(svg.path);
        EXPECT_EQ(occurrences(text, "class=\"curve\""), functions.size());
        EXPECT_EQ(occurrences(text, "class=\"gain\""), functions.size());
        EXPECT_EQ(occurrences(text, "NaN") + occurrences(text, "nan") + occurrences(text, "inf"), 0u);
        for (const std::string& uri : functions) {
            std::string escaped;
            for (char c : uri) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
            EXPECT_NE(text.find(">" + escaped + "</text>"), std::string::npos)
                << "legend lacks " << uri;
        }

        const ToolResult rendered = ToolProcess::run({rsvg, svg.path, "-o", png.path});
        EXPECT_EQ(rendered.status, 0) << rendered.err;
        EXPECT_EQ(rendered.err, "") << "rsvg-convert complained";
        unsigned width = 0, height = 0;
        ASSERT_TRUE(pngSize(fileText(png.path), &width, &height)) << "no PNG written";
        // 900 wide; the legend adds a line per function.
        EXPECT_EQ(width, 900u);
        EXPECT_EQ(height, 710u + 20u * functions.size());
    }
}

// One parsed CSV table (no quoted fields in the rows).
std::vector<std::vector<double>> csvRows(const std::string& text, std::string* header) {
    std::vector<std::string> lines = linesOf(text);
    std::vector<std::vector<double>> rows;
    if (lines.empty()) return rows;
    *header = lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<double> row;
        std::stringstream fields(lines[i]);
        std::string field;
        while (std::getline(fields, field, ',')) row.push_back(field.empty() ? NAN : std::stod(field));
        if (!lines[i].empty() && lines[i].back() == ',') row.push_back(NAN);
        rows.push_back(row);
    }
    return rows;
}

TEST(PlotTest, TheCsvTableHoldsTheSweepOfEachFunction) {
    // 1000 counts per inch at 500 Hz: one count per report is 0.0127 m/s; 110 ppi.
    const ToolResult result = ToolProcess::run(
        {toolPath("dararuduv-plot"), "--csv", "--max-counts", "30", "--device=dummy:?cpi=1000&hz=500",
         "--display", "dummy:?ppi=110", "naive:?cdgain=2", "constant:?cdgain=1",
         "composition:"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::string header;
    const std::vector<std::vector<double>> rows = csvRows(result.out, &header);
    EXPECT_EQ(header,
              "counts_per_report,metres_per_second,naive:?cdgain=2 pixels,naive:?cdgain=2 gain,"
              "constant:?cdgain=1 pixels,constant:?cdgain=1 gain,composition: pixels,"
              "composition: gain");
    ASSERT_EQ(rows.size(), 31u);
    for (std::size_t s = 0; s < rows.size(); ++s) {
        const std::vector<double>& row = rows[s];
        ASSERT_EQ(row.size(), 8u) << "row " << s;
        EXPECT_EQ(row[0], s);
        EXPECT_NEAR(row[1], s * 0.0127, 1e-9);
        // naive: counts times the gain, whatever the resolutions; its physical gain is
        // 2 px/count = 2 * 1000 / 110.
        EXPECT_DOUBLE_EQ(row[2], 2.0 * s);
        // constant: a physical gain of 1, so 110/1000 pixels per count.
        EXPECT_NEAR(row[4], s * 0.11, 1e-6);
        // An empty composition passes the counts through.
        EXPECT_DOUBLE_EQ(row[6], 1.0 * s);
        if (s == 0) {
            // No gain at rest: the cells are empty.
            EXPECT_TRUE(std::isnan(row[3]) && std::isnan(row[5]) && std::isnan(row[7]));
        } else {
            EXPECT_NEAR(row[3], 2.0 * 1000 / 110, 1e-6);
            EXPECT_NEAR(row[5], 1.0, 1e-6);
            EXPECT_NEAR(row[7], 1000.0 / 110, 1e-6);
        }
    }
}

TEST(PlotTest, TheDefaultSweepReachesHalfAMetrePerSecond) {
    // 800 cpi at 125 Hz: 0.5 m/s is 126 counts per report; 400 cpi at 1000 Hz: 8 counts, but
    // the sweep has at least 10.
    const struct {
        const char* device;
        double lastCounts;
    } kCases[] = {{"dummy:?cpi=800&hz=125", 126}, {"dummy:?cpi=400&hz=1000", 10}};
    for (const auto& c : kCases) {
        const ToolResult result =
            ToolProcess::run({toolPath("dararuduv-plot"), "--csv", "--device", c.device, "naive:"});
        ASSERT_EQ(result.status, 0) << result.err;
        std::string header;
        const std::vector<std::vector<double>> rows = csvRows(result.out, &header);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back()[0], c.lastCounts) << c.device;
    }
}

TEST(PlotTest, AnUnwritableOutputFileIsAFailureNotAUsageError) {
    const std::string path = std::string(TRAVIK_TEST_BUILD_DIR) + "/no-such-folder/plot.svg";
    const ToolResult result = ToolProcess::run({toolPath("dararuduv-plot"), "-o", path, "sigmoid:"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "dararuduv-plot: cannot write \"" + path +
                              "\": No such file or directory\n");
}


// What dararuduv-plot --input is compared with: the running sum of a function's fractional
// pixels over the frames of the replay: device, from (0, 0), computed in its callback.
struct LivePath {
    std::mutex lock;
    std::unique_ptr<TransferFunction> function;
    std::vector<double> x = {0.0}, y = {0.0};

    static void callback(void* context, TimeStamp::nanotime time, int dx, int dy, int) {
        LivePath* self = static_cast<LivePath*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        double px = 0, py = 0;
        self->function->applyd(dx, dy, &px, &py, time);
        self->x.push_back(self->x.back() + px);
        self->y.push_back(self->y.back() + py);
    }
};

const char* const kStrokeDisplay = "dummy:?ppi=110&bw=1920&bh=1080&hz=60";

void playLive(const std::string& deviceURI, const std::string& function, LivePath* path) {
    std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create(deviceURI));
    std::unique_ptr<DisplayDevice> display(DisplayDevice::create(kStrokeDisplay));
    path->function.reset(TransferFunction::create(function, device.get(), display.get()));
    device->setZevozozuCallback(&LivePath::callback, path);
    while (device->isActive()) ZevozozuDevice::idle(1);
    device->setZevozozuCallback(nullptr, nullptr);
}

// One <path> of the SVG as Python's XML parser reads it, with the transform of its group.
struct SvgPath {
    std::string cssClass, stroke, title, transform;
    std::vector<double> x, y;  // the points of its data, in order
};

// Parses the SVG with xml.etree (so a document that is not well-formed XML fails) and lists
// its paths; the data's letters are dropped, every path here is made of M and L commands.
bool parseSvgPaths(const std::string& file, std::vector<SvgPath>* paths, std::string* problem) {
    const char* const kScript =
        "import sys, xml.etree.ElementTree as E\n"
        "ns = '{http://www.w3.org/2000/svg}'\n"
        "root = E.parse(sys.argv[1]).getroot()\n"
        "for group in [root] + list(root.iter(ns + 'g')):\n"
        "    for p in group.findall(ns + 'path'):\n"
        "        d = p.get('d').replace('M', ' ').replace('L', ' ').replace(',', ' ')\n"
        "        print('\\t'.join([p.get('class'), p.get('stroke'), p.find(ns + 'title').text,\n"
        "                         group.get('transform') or '', d]))\n";
    const ToolResult parsed = ToolProcess::run({TRAVIK_PYTHON3, "-c", kScript, file});
    if (parsed.status != 0) {
        *problem = parsed.err;
        return false;
    }
    for (const std::string& line : linesOf(parsed.out)) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        std::string field;
        while (std::getline(in, field, '\t')) fields.push_back(field);
        if (fields.size() != 5) {
            *problem = "unexpected line: " + line;
            return false;
        }
        SvgPath path{fields[0], fields[1], fields[2], fields[3], {}, {}};
        std::stringstream numbers(fields[4]);
        double x = 0, y = 0;
        while (numbers >> x >> y) path.x.push_back(x), path.y.push_back(y);
        paths->push_back(path);
    }
    return true;
}

double lengthOf(const std::vector<double>& x, const std::vector<double>& y) {
    double length = 0;
    for (std::size_t k = 1; k < x.size(); ++k) length += std::hypot(x[k] - x[k - 1], y[k] - y[k - 1]);
    return length;
}

TEST(PlotTest, AStrokesPathIsTheRunningSumOfEachFunctionsPixels) {
    if (std::string(TRAVIK_PYTHON3).empty()) GTEST_SKIP() << "no python3 to parse the SVG";
    const std::vector<std::string> functions = {"constant:?cdgain=1", "constant:?cdgain=2"};
    // The colour of each function in the curve plot of the same functions.
    ScratchFile curves("stroke-curves.svg");
    std::vector<std::string> argv = {toolPath("dararuduv-plot"), "-o", curves.path};
    argv.insert(argv.end(), functions.begin(), functions.end());
    ASSERT_EQ(ToolProcess::run(argv).status, 0);
    std::vector<SvgPath> curvePaths;
    std::string problem;
    ASSERT_TRUE(parseSvgPaths(curves.path, &curvePaths, &problem)) << problem;
    std::map<std::string, std::string> curveColour;
    for (const SvgPath& path : curvePaths)
        if (path.cssClass == "curve") curveColour[path.title] = path.stroke;
    ASSERT_EQ(curveColour.size(), 2u);

    const struct {
        const char* recording;
        const char* cpi;  // --device-cpi, or empty
    } kCases[] = {
        // Our header comment gives 800 cpi and the wall-clock time of the first event.
        {"mouse-10-frames.yml", ""},
        {"mouse-10-frames.yml", "1600"},
        // Written by libinput record: no comment of ours, so 400 cpi and times from 0.
        {"libinput-record-usb-mouse.yml", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.recording) + " cpi '" + c.cpi + "'");
        const std::string recording = std::string(TRAVIK_TEST_FIXTURES "/recordings/") + c.recording;
        ScratchFile svg("stroke.svg");
        argv = {toolPath("dararuduv-plot"), "--input", recording, "--display", kStrokeDisplay,
                "-o", svg.path};
        if (*c.cpi) argv.insert(argv.end(), {"--device-cpi", c.cpi});
        argv.insert(argv.end(), functions.begin(), functions.end());
        const ToolResult plotted = ToolProcess::run(argv);
        ASSERT_EQ(plotted.status, 0) << plotted.err;
        EXPECT_EQ(plotted.out, "");
        std::vector<SvgPath> paths;
        ASSERT_TRUE(parseSvgPaths(svg.path, &paths, &problem)) << problem;

        std::map<std::string, const SvgPath*> trajectory, pixels;
        for (const SvgPath& path : paths) {
            if (path.cssClass == "trajectory") {
                EXPECT_TRUE(trajectory.emplace(path.title, &path).second) << path.title;
            } else if (path.cssClass == "pixels") {
                EXPECT_TRUE(pixels.emplace(path.title, &path).second) << path.title;
            }
        }
        ASSERT_EQ(trajectory.size(), functions.size());
        ASSERT_EQ(pixels.size(), functions.size());

        std::vector<double> lengths;
        for (const std::string& function : functions) {
            SCOPED_TRACE(function);
            ASSERT_EQ(trajectory.count(function), 1u);
            ASSERT_EQ(pixels.count(function), 1u);
            const SvgPath& path = *trajectory[function];
            EXPECT_EQ(path.stroke, curveColour[function]);
            EXPECT_EQ(pixels[function]->stroke, curveColour[function]);
            // One scale for both axes, and a positive one: y grows downward as on the display.
            double tx = 0, ty = 0, scale = 0;
            EXPECT_EQ(std::sscanf(path.transform.c_str(), "translate(%lf %lf) scale(%lf)", &tx, &ty,
                                  &scale),
                      3)
                << path.transform;
            EXPECT_GT(scale, 0);

            std::string deviceURI = "replay:" + recording + "?speed=0&times=original";
            if (*c.cpi) deviceURI += std::string("&cpi=") + c.cpi;
            LivePath live;
            playLive(deviceURI, function, &live);
            ASSERT_GT(live.x.size(), 2u);
            ASSERT_EQ(path.x.size(), live.x.size());
            EXPECT_EQ(pixels[function]->x.size(), live.x.size() - 1) << "a point per report";
            for (std::size_t k = 0; k < live.x.size(); ++k) {
                EXPECT_NEAR(path.x[k], live.x[k], 1e-12) << "point " << k;
                EXPECT_NEAR(path.y[k], live.y[k], 1e-12) << "point " << k;
            }
            EXPECT_NE(live.x.back(), 0.0);
            lengths.push_back(lengthOf(path.x, path.y));
        }
        EXPECT_GT(lengths[0], 0);
        EXPECT_NEAR(lengths[1], 2 * lengths[0], 1e-9 * lengths[0]);
        EXPECT_NE(trajectory[functions[0]]->stroke, trajectory[functions[1]]->stroke);
    }
}

TEST(PlotTest, InputRefusesBadRecordingsAndCurveOptions) {
    ScratchFile malformed("malformed.yml");
    {
        std::ofstream out(malformed.path);
        out << "version: 1\nndevices: 1\ndevices:\n- node: /dev/input/event7\n  evdev: [\n";
    }
    const std::string fixture = TRAVIK_TEST_FIXTURES "/recordings/mouse-10-frames.yml";
    const std::string missing = std::string(TRAVIK_TEST_BUILD_DIR) + "/no-such-recording.yml";
    const struct {
        std::vector<std::string> options;
        std::string message;  // part of the one line on stderr
    } kCases[] = {
        {{"--input", malformed.path}, "replay: " + malformed.path + ":6: not YAML"},
        {{"--input", missing}, "replay: " + missing + ": cannot open the file"},
        {{"--input", fixture, "--csv"}, "--csv belongs to the curve plots"},
        {{"--input", fixture, "--max-counts", "20"}, "--max-counts belongs to the curve plots"},
        {{"--input", fixture, "--device", "dummy:"}, "--device belongs to the curve plots"},
        {{"--device-cpi", "800"}, "--device-cpi needs --input"},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> argv = {toolPath("dararuduv-plot")};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back("constant:?cdgain=1");
        const ToolResult result = ToolProcess::run(argv);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_EQ(result.out, "") << c.message;
        EXPECT_EQ(linesOf(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find("dararuduv-plot: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}
}  // namespace
}  // namespace test
}  // namespace travik
