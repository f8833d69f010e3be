// Stroke: what one transfer function makes of a recorded stroke, as dararuduv-plot --input
// draws it -- the pointer's path on the display and the pixels of each report over time.
//
// The path is the running sum of the function's fractional pixels (applyd), so that it is the
// exact path of the function rather than one blurred by rounding to whole pixels.

#ifndef TRAVIK_TOOLS_STROKE_H
#define TRAVIK_TOOLS_STROKE_H

#include <string>
#include <vector>

#include "RecordedFrames.h"

namespace travik {

class TransferFunction;

struct Stroke {
    std::string label;  // the function's URI as the user gave it
    // The pointer's position in display pixels after each report, from (0, 0) before the
    // first (one more point than reports); y grows downward, as on the display.
    std::vector<double> x, y;
    std::vector<double> ms;      // each report's time, milliseconds after the first report
    std::vector<double> pixels;  // each report's pixels, hypot(px, py)

    // Feeds every frame to function (changing its state) with the frame's time stamp. A
    // report that the function turns into a value that is not finite moves the pointer by
    // nothing and leaves its pixels NaN (a gap in the plot).
    static Stroke trace(const std::string& label, TransferFunction& function,
                        const std::vector<RecordedFrames::Frame>& frames);
};

}  // namespace travik

#endif
