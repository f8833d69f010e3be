/*
 * Replays recorded frames through one transfer function, in order, and sums its output into a
 * path; the function's state carries over from frame to frame, so the result depends on the state
 * it arrives in.
 */
#include "Stroke.h"

#include <cmath>
#include <limits>

#include "travik/travik.h"

namespace travik {

Stroke Stroke::trace(const std::string& label, TransferFunction& function,
                     const std::vector<RecordedFrames::Frame>& frames) {
    Stroke stroke;
    stroke.label = label;
    stroke.x.push_back(0.0);
    stroke.y.push_back(0.0);
    // front() needs a frame, so an empty recording ends here with the single point (0, 0).
    if (frames.empty()) return stroke;
    const TimeStamp::nanotime first = frames.front().time;
    for (const RecordedFrames::Frame& frame : frames) {
        double px = 0.0, py = 0.0;
        function.applyd(frame.dx, frame.dy, &px, &py, frame.time);
        // One bad axis discards both: px of 2, NaN, 3 gives x of 0, 2, 2, 5.
        const bool usable = std::isfinite(px) && std::isfinite(py);
        stroke.x.push_back(stroke.x.back() + (usable ? px : 0.0));
        stroke.y.push_back(stroke.y.back() + (usable ? py : 0.0));
        stroke.ms.push_back(static_cast<double>(frame.time - first) / TimeStamp::one_millisecond);
        stroke.pixels.push_back(usable ? std::hypot(px, py)
                                       : std::numeric_limits<double>::quiet_NaN());
    }
    return stroke;
}

}  // namespace travik
