#include "CurveSampler.h"

#include <cmath>
#include <limits>

#include "travik/travik.h"

namespace travik {

namespace {

const double kMetresPerInch = 0.0254;

// A fixed start (2017-07-14T02:40:00Z) instead of the clock, so that a plot of the same
// functions is the same file every time.
const TimeStamp::nanotime kSweepStart = 1500000000LL * TimeStamp::one_second;

}  // namespace

CurveSampler::CurveSampler(ZevozozuDevice* input, DisplayDevice* output, int maxCounts, int step,
                           int warmupReports, int measuredReports)
    : cpi(input->getResolution()),
      hz(input->getUpdateFrequency()),
      ppi(output->getResolution()),
      warmup(warmupReports),
      measured(measuredReports) {
    for (int s = 0; s <= maxCounts; s += step) speeds.push_back(s);
}

std::vector<double> CurveSampler::speedsInMetresPerSecond() const {
    std::vector<double> metres;
    for (int s : speeds) metres.push_back(s / cpi * kMetresPerInch * hz);
    return metres;
}

Curve CurveSampler::sample(const std::string& label, TransferFunction& function) const {
    Curve curve;
    curve.label = label;
    // One report per update interval; a rate that is unusable falls back to the library's
    // assumption for unknown devices (125 Hz).
    const double rate = (std::isfinite(hz) && hz > 0) ? hz : 125.0;
    const TimeStamp::nanotime interval =
        static_cast<TimeStamp::nanotime>(std::llround(TimeStamp::one_second / rate));
    for (int s : speeds) {
        function.clearState();
        TimeStamp::nanotime t = kSweepStart;
        double sum = 0;
        for (int k = 0; k < warmup + measured; ++k) {
            t += interval;
            double px = 0, py = 0;
            function.applyd(s, 0, &px, &py, t);
            if (k >= warmup) sum += px;
        }
        const double pixels = sum / measured;
        curve.pixels.push_back(pixels);
        // Distance on the display over distance on the desk.
        const double gain = (pixels / ppi) / (s / cpi);
        curve.gains.push_back(s > 0 && std::isfinite(gain)
                                  ? gain
                                  : std::numeric_limits<double>::quiet_NaN());
    }
    return curve;
}

}  // namespace travik
