#include "RealisticMouseMotion.h"

#include <cmath>
#include <random>

namespace travik {
namespace test {

namespace {

// Draws from the engine's raw output only: the standard distributions may differ between
// standard libraries, the engine's sequence may not.
class Draw {
public:
    explicit Draw(std::uint32_t seed) : engine(seed) {}
    // Uniform in [0, 1).
    double unit() { return engine() / 4294967296.0; }
    double between(double low, double high) { return low + (high - low) * unit(); }
    bool chance(double probability) { return unit() < probability; }

private:
    std::mt19937 engine;
};

}  // namespace

std::vector<MouseReport> realisticMouseMotion(std::uint32_t seed, int rateHz, std::size_t count,
                                              std::uint64_t startUs) {
    const double kPi = 3.14159265358979323846;
    Draw draw(seed);
    std::vector<MouseReport> reports;
    const double intervalUs = 1e6 / rateHz;
    double timeUs = static_cast<double>(startUs);
    double angle = draw.between(0, 2 * kPi);
    double restX = 0, restY = 0;  // the sensor's motion not yet reported, in counts
    int buttons = 0;
    while (reports.size() < count) {
        // A stroke: a bell-shaped speed profile of a peak speed (counts per 8 ms) over 16 ms to
        // 320 ms; slow strokes creep below a count a report. A reversing stroke turns back at
        // its peak, as a hand that overshoots and corrects does.
        const double peak = draw.chance(0.3) ? draw.between(0.1, 1.5)
                            : draw.chance(0.7) ? draw.between(1.5, 12)
                                               : draw.between(12, 60);
        const double reportsPer8Ms = rateHz / 125.0;
        const int lengthReports = static_cast<int>(draw.between(2, 40) * reportsPer8Ms);
        const bool reverses = draw.chance(0.25);
        for (int i = 0; i < lengthReports && reports.size() < count; ++i) {
            if (reverses && i == lengthReports / 2) angle += kPi;
            const double shape = std::sin(kPi * (i + 0.5) / lengthReports);
            angle += draw.between(-0.05, 0.05);
            const double counts = peak * shape * shape / reportsPer8Ms;
            restX += counts * std::cos(angle);
            restY += counts * std::sin(angle) * 0.6;  // hands move less up and down
            timeUs += intervalUs * draw.between(0.985, 1.015);
            const int dx = static_cast<int>(std::trunc(restX));
            const int dy = static_cast<int>(std::trunc(restY));
            if (dx == 0 && dy == 0) continue;  // nothing to report yet
            restX -= dx;
            restY -= dy;
            reports.push_back({static_cast<std::uint64_t>(timeUs), dx, dy, buttons});
        }
        // The pause after it: a few reports, a breath, or long enough for the motion timeout.
        timeUs += draw.chance(0.25)   ? draw.between(1.05e6, 3.5e6)
                  : draw.chance(0.5) ? draw.between(20e3, 400e3)
                                     : intervalUs * draw.between(1, 4);
        restX = restY = 0;
        angle = draw.between(0, 2 * kPi);
        if (draw.chance(0.3) && reports.size() < count) {
            buttons ^= 1;  // a click or a release, made at rest
            timeUs += intervalUs;
            reports.push_back({static_cast<std::uint64_t>(timeUs), 0, 0, buttons});
        }
    }
    return reports;
}

}  // namespace test
}  // namespace travik
