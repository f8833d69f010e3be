#include "Stroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bench {

namespace {

// xorshift64*: the same numbers on every platform and standard library
// (the distributions of <random> are not specified to the bit).
class Numbers {
public:
    explicit Numbers(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ULL;
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    double between(double low, double high) { return low + (high - low) * unit(); }

private:
    std::uint64_t state;
};

const double kPi = 3.14159265358979323846;
const double kMaximumSpeed = 60.0;  // counts per report

}  // namespace

Stroke makeStroke(std::size_t reportCount, int rateHz) {
    Numbers numbers(0x5eed0fda7a5eedULL);
    const std::int64_t periodNs = 1000000000LL / rateHz;
    Stroke stroke;
    stroke.reports.reserve(reportCount);

    std::int64_t now = 0;
    double heading = numbers.between(0, 2 * kPi);  // radians, y grows downward
    double carryX = 0;  // fractional counts the sensor has not reported yet
    double carryY = 0;
    while (stroke.reports.size() < reportCount) {
        // One stroke: a bell-shaped speed profile up to a peak, a heading
        // that drifts (a curve), and sometimes a small tremor at the start.
        const double peak = numbers.between(0.5, kMaximumSpeed);
        const int length = static_cast<int>(numbers.between(30, 400));  // reports
        const double turn = numbers.between(-1.5, 1.5);                 // radians over the stroke
        for (int i = 0; i < length && stroke.reports.size() < reportCount; ++i) {
            const double phase = (i + 0.5) / length;
            const double bell = std::sin(kPi * phase);
            const double speed = std::min(kMaximumSpeed, peak * bell * bell);
            const double direction = heading + turn * phase + numbers.between(-0.08, 0.08);
            carryX += speed * std::cos(direction);
            carryY += speed * std::sin(direction);
            const int dx = static_cast<int>(std::trunc(carryX));
            const int dy = static_cast<int>(std::trunc(carryY));
            carryX -= dx;
            carryY -= dy;
            // A real mouse sends nothing while the motion stays below a count,
            // but a button report (no motion) now and then.
            if (dx != 0 || dy != 0 || numbers.unit() < 0.01)
                stroke.reports.push_back(StrokeReport{dx, dy, now});
            now += periodNs;
        }
        // Back and forth (a reversal), or off in a new direction.
        heading = numbers.unit() < 0.4 ? heading + turn + kPi : numbers.between(0, 2 * kPi);
        carryX = carryY = 0;
        // A pause without reports: a short hesitation or a real stop (longer
        // than the 300 ms after which velocity trackers expire).
        now += static_cast<std::int64_t>(numbers.between(40, 600) * 1e6);
    }
    stroke.durationNs = now;
    return stroke;
}

int largestCount(const Stroke& stroke) {
    int largest = 0;
    for (const StrokeReport& report : stroke.reports)
        largest = std::max(largest, std::max(std::abs(report.dx), std::abs(report.dy)));
    return largest;
}

double stillShare(const Stroke& stroke) {
    std::size_t still = 0;
    for (const StrokeReport& report : stroke.reports)
        if (report.dx == 0 && report.dy == 0) ++still;
    return stroke.reports.empty() ? 0.0 : double(still) / stroke.reports.size();
}

}  // namespace bench
