// The X server 1.21's acceleration against motion measured on Xorg 1.21
// (tests/fixtures/xorg121/vectors.txt): every run whose settings an
// "xorg" URI expresses goes through the factory and applyd; the others
// (softening or averaging off, tracker counts, tolerances, reset time, a
// coordinate transformation) drive Xorg121Acceleration directly.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "travik/functions/Xorg121Acceleration.h"
#include "travik/functions/XorgFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

using namespace travik;

namespace {

// The measured values are the server's reals truncated to 32 fractional
// bits and printed with 9 decimals: within 1e-9 of the reals.
const double kTolerance = 1e-9;

struct Frame {
    int ms;
    int dx, dy;
    double x, y;  // accelerated
};

struct MeasuredRun {
    std::string name;      // "<stream>, <settings>"
    std::string uri;       // the settings as a URI, or empty
    std::string settings;  // otherwise: key=value ...
    std::vector<Frame> frames;
};

std::vector<MeasuredRun> loadRuns() {
    std::ifstream in(std::string(TRAVIK_TEST_FIXTURES) + "/xorg121/vectors.txt");
    EXPECT_TRUE(in.good());
    std::vector<MeasuredRun> runs;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.compare(0, 3, "== ") == 0) {
            runs.push_back(MeasuredRun{line.substr(3), "", "", {}});
        } else if (line.compare(0, 4, "uri ") == 0) {
            runs.back().uri = line.substr(4);
        } else if (line.compare(0, 9, "settings ") == 0) {
            runs.back().settings = line.substr(9);
        } else {
            std::istringstream fields(line);
            Frame frame{};
            fields >> frame.ms >> frame.dx >> frame.dy >> frame.x >> frame.y;
            EXPECT_FALSE(fields.fail()) << line;
            runs.back().frames.push_back(frame);
        }
    }
    return runs;
}

// Settings of a "settings" line; a coordinate transformation goes to matrix
// (identity when there is none).
Xorg121Acceleration::Settings parseSettings(const std::string& text, double matrix[9]) {
    Xorg121Acceleration::Settings settings;
    for (int i = 0; i < 9; ++i) matrix[i] = i % 4 == 0 ? 1 : 0;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        const size_t equals = word.find('=');
        const std::string key = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        if (key == "ca") settings.constantAcceleration = std::stod(value);
        else if (key == "softening") settings.softening = std::stoi(value) != 0;
        else if (key == "averaging") settings.averaging = std::stoi(value) != 0;
        else if (key == "trackers") settings.trackerCount = std::stoi(value);
        else if (key == "initialRange") settings.initialRange = std::stoi(value);
        else if (key == "maxDifference") settings.maxDifference = std::stod(value);
        else if (key == "maxRelativeDifference") settings.maxRelativeDifference = std::stod(value);
        else if (key == "resetTime") settings.resetTime = static_cast<int16_t>(std::stoi(value));
        else if (key == "matrix") {
            // The server holds the entries in single precision.
            std::istringstream entries(value);
            std::string entry;
            for (int i = 0; i < 9 && std::getline(entries, entry, ','); ++i)
                matrix[i] = static_cast<float>(std::stod(entry));
        } else {
            ADD_FAILURE() << "unknown setting " << key;
        }
    }
    return settings;
}

class Xorg121VectorsTest : public testing::Test {
protected:
    Xorg121VectorsTest()
        : mouse(URI("dummy:?cpi=400")), display(URI("dummy:?ppi=96")), runs(loadRuns()) {}

    DummyZevozozuDevice mouse;
    DummyDisplayDevice display;
    std::vector<MeasuredRun> runs;
};

}  // namespace

TEST_F(Xorg121VectorsTest, TheFixtureHoldsEveryRun) {
    // 57 runs set through URI keys, 13 through settings of their own.
    int byUri = 0;
    for (const MeasuredRun& run : runs) {
        EXPECT_NE(run.uri.empty(), run.settings.empty()) << run.name;
        EXPECT_FALSE(run.frames.empty()) << run.name;
        byUri += !run.uri.empty();
    }
    EXPECT_EQ(runs.size(), 70u);
    EXPECT_EQ(byUri, 57);
}

TEST_F(Xorg121VectorsTest, ApplydReproducesTheServer) {
    // The clock starts 0.4 ms into a millisecond: the stamps the scheme sees
    // are still the listed ones.
    const TimeStamp::nanotime origin = 1700000000 * TimeStamp::one_second + 400000;
    for (const MeasuredRun& run : runs) {
        if (run.uri.empty()) continue;
        std::unique_ptr<TransferFunction> function(
            TransferFunction::create(run.uri, &mouse, &display));
        ASSERT_NE(dynamic_cast<XorgFunction*>(function.get()), nullptr) << run.uri;
        for (const Frame& frame : run.frames) {
            double x = -1, y = -1;
            function->applyd(frame.dx, frame.dy, &x, &y,
                             origin + frame.ms * TimeStamp::one_millisecond);
            EXPECT_NEAR(x, frame.x, kTolerance) << run.name << " at " << frame.ms << " ms";
            EXPECT_NEAR(y, frame.y, kTolerance) << run.name << " at " << frame.ms << " ms";
        }
    }
}

TEST_F(Xorg121VectorsTest, ApplyiMovesTheWholePixelsOfTheRunningSum) {
    // The same runs through applyi: the whole pixels crossed by the sum of
    // the real values, so the integer motion never drifts from the real one
    // by a pixel or more.
    for (const MeasuredRun& run : runs) {
        if (run.uri.empty()) continue;
        std::unique_ptr<TransferFunction> integer(
            TransferFunction::create(run.uri, &mouse, &display));
        std::unique_ptr<TransferFunction> real(
            TransferFunction::create(run.uri, &mouse, &display));
        double sumX = 0, sumY = 0;
        long pixelsX = 0, pixelsY = 0;
        for (const Frame& frame : run.frames) {
            const TimeStamp::nanotime t = frame.ms * TimeStamp::one_millisecond;
            int px = 0, py = 0;
            double x = 0, y = 0;
            integer->applyi(frame.dx, frame.dy, &px, &py, t);
            real->applyd(frame.dx, frame.dy, &x, &y, t);
            EXPECT_EQ(px, std::floor(sumX + x) - std::floor(sumX)) << run.name << " " << frame.ms;
            EXPECT_EQ(py, std::floor(sumY + y) - std::floor(sumY)) << run.name << " " << frame.ms;
            sumX += x;
            sumY += y;
            pixelsX += px;
            pixelsY += py;
        }
        EXPECT_EQ(pixelsX, std::floor(sumX)) << run.name;
        EXPECT_EQ(pixelsY, std::floor(sumY)) << run.name;
    }
}

TEST_F(Xorg121VectorsTest, SettingsWithoutKeysReproduceTheServer) {
    for (const MeasuredRun& run : runs) {
        if (run.settings.empty()) continue;
        double m[9];
        Xorg121Acceleration acceleration(parseSettings(run.settings, m));
        for (const Frame& frame : run.frames) {
            // The transformation without its translation, as the server
            // applies it to relative motion.
            const double w = m[6] * frame.dx + m[7] * frame.dy + m[8];
            double x = (m[0] * frame.dx + m[1] * frame.dy) / w;
            double y = (m[3] * frame.dx + m[4] * frame.dy) / w;
            acceleration.accelerate(&x, &y, frame.ms);
            EXPECT_NEAR(x, frame.x, kTolerance) << run.name << " at " << frame.ms << " ms";
            EXPECT_NEAR(y, frame.y, kTolerance) << run.name << " at " << frame.ms << " ms";
        }
    }
}
