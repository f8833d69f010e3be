// A recorded-looking stream of mouse reports for the benchmarks: strokes
// that speed up and slow down (0 to 60 counts per report), curve, reverse,
// stop for a while, plus the odd report without motion (a button event).
// Generated from a fixed seed, so every run and every machine replays the
// same counts.

#ifndef DARARUDUV_BENCH_STROKE_H
#define DARARUDUV_BENCH_STROKE_H

#include <cstdint>
#include <vector>

namespace bench {

struct StrokeReport {
    int dx;              // counts
    int dy;              // counts
    std::int64_t ns;     // time since the first report of the stream
};

struct Stroke {
    std::vector<StrokeReport> reports;
    std::int64_t durationNs;  // the stream replays after this long: one report period past the last
};

// reportCount reports at rateHz while the device moves; pauses leave gaps of
// 40 to 600 ms without reports, as a mouse that stops reporting does.
Stroke makeStroke(std::size_t reportCount, int rateHz);

// Largest |dx| or |dy| and the share of reports without motion, for the
// run's description.
int largestCount(const Stroke& stroke);
double stillShare(const Stroke& stroke);

}  // namespace bench

#endif
