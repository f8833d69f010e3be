// SvgPlot: the picture dararuduv-plot draws, as a standalone SVG document.
//
//   +--------------------------------------------------+
//   |  title, devices                                  |
//   |  0    0.1    0.2   ...  m/s  (top axis)          |
//   |  +--------------------------------------------+  |
//   |  | pixels per report    ___----- curve        |  |
//   |  |                __---'                      |  |
//   |  +--------------------------------------------+  |
//   |  | gain            _____---- gain             |  |
//   |  +--------------------------------------------+  |
//   |  0    10    20   ...  counts per report        |
//   |  legend: one line per function URI             |
//   +--------------------------------------------------+
//
// Each function's pixels are one <path class="curve"> and its gains one <path class="gain">,
// in the same colour, so that a program can count the curves. Values that are not finite
// leave a gap in the path (a new "M" segment), never a NaN coordinate.
//
// A recorded stroke (writeStrokes) has the same frame, with the pointer's path on the display
// in the upper panel, at equal scales on both axes and y downward as on the display, and the
// pixels per report against the time in milliseconds in the lower one. Each function's path
// is one <path class="trajectory">, whose coordinates are the display pixels themselves (from
// (0, 0); a group's transform fits them into the panel), and its pixels one <path
// class="pixels">, both in the function's colour of the curve plots (the n-th function given
// has the same colour in both kinds of picture).

#ifndef TRAVIK_TOOLS_SVGPLOT_H
#define TRAVIK_TOOLS_SVGPLOT_H

#include <iosfwd>
#include <string>
#include <vector>

#include "CurveSampler.h"
#include "Stroke.h"

namespace travik {

class SvgPlot {
public:
    // speeds in counts per report; metresPerSecondPerCount converts them for the top axis
    // (not drawn when it is not finite or not above 0). subtitle describes the devices.
    SvgPlot(std::vector<int> speeds, double metresPerSecondPerCount, std::string subtitle);

    void add(const Curve& curve) { curves.push_back(curve); }
    // The whole document.
    void write(std::ostream& out) const;
    // The whole document of a recorded stroke through each function; subtitle describes the
    // recording and the display.
    static void writeStrokes(std::ostream& out, const std::vector<Stroke>& strokes,
                             const std::string& subtitle);

    // Text escaped for XML character data and attribute values.
    static std::string escape(const std::string& text);

private:
    std::vector<int> speeds;
    double metresPerCount;
    std::string subtitle;
    std::vector<Curve> curves;
};

}  // namespace travik

#endif
