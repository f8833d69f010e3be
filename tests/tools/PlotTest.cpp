// dararuduv-plot from the build tree: the SVG renders (rsvg-convert) with one curve per
// function, and the CSV table holds the values that the functions' definitions give.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolProcess.h"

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

}  // namespace
}  // namespace test
}  // namespace travik
