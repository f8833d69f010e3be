// CurveSampler: measures what a transfer function makes of steady motion, one speed at a time.
//
// For every speed s of the sweep (counts per report, along x) the function is cleared and fed
// a steady stream of reports (s, 0), one per update interval of the device, with time stamps
// that advance by that interval. The first reports let functions that look at the history
// (the X.org velocity estimate, carried remainders) settle; the mean of the pixels of the
// reports after them is the curve's value. applyd is used, so a function that rounds shows
// the mean of its rounded outputs.
//
// Used by one thread at a time.

#ifndef TRAVIK_TOOLS_CURVESAMPLER_H
#define TRAVIK_TOOLS_CURVESAMPLER_H

#include <string>
#include <vector>

namespace travik {

class ZevozozuDevice;
class DisplayDevice;
class TransferFunction;

// One function's curve over the sweep.
struct Curve {
    std::string label;            // the URI as the user gave it
    std::vector<double> pixels;   // mean pixels per report, one per speed
    std::vector<double> gains;    // control-display gain (display inches over device inches);
                                  // NaN at speed 0 or where the resolutions are unusable
};

class CurveSampler {
public:
    // The sweep 0, step, 2 step, ... up to maxCounts (counts per report), on the given
    // devices (kept, not owned). warmupReports and measuredReports per speed.
    CurveSampler(ZevozozuDevice* input, DisplayDevice* output, int maxCounts, int step,
                 int warmupReports, int measuredReports);

    // The speeds of the sweep, in counts per report.
    const std::vector<int>& speedsInCounts() const { return speeds; }
    // The same speeds in metres per second, through the device's resolution and rate.
    std::vector<double> speedsInMetresPerSecond() const;
    // Samples function (changing its state; it is cleared before each speed).
    Curve sample(const std::string& label, TransferFunction& function) const;

    double countsPerInch() const { return cpi; }
    double reportsPerSecond() const { return hz; }
    double pixelsPerInch() const { return ppi; }

private:
    std::vector<int> speeds;
    double cpi;
    double hz;
    double ppi;
    int warmup;
    int measured;
};

}  // namespace travik

#endif
