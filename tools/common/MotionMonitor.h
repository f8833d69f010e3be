// MotionMonitor: what dararuduv-monitor (and dararuduv-demo) print for every motion report --
// the raw report beside what one or more transfer functions make of it -- and the summary of
// a session.
//
// One line per report: the time stamp (UTC time of day, microseconds), the interval since the
// previous report in milliseconds, the latency in microseconds (the time of arrival in the
// callback minus the report's time stamp: with the device's "clock=kernel", the default, the
// time from the kernel to the application; with "clock=read", from the reader's wake-up), the
// counts dx and dy, the buttons (L, R, M or -, then S side and E extra while held), the pixels
// of each function (applyi: whole pixels, as a pointer moves), and a running estimate of the
// report rate. With csv, the same as comma-separated values (time stamp also in nanoseconds,
// buttons as the bit set 1 left, 2 right, 4 middle, 8 side, 16 extra).
//
// The running rate is the number of reports per second over the reports of the last second;
// a pause of more than 100 ms (the mouse at rest) starts the window afresh, and no estimate is
// shown until the window holds 5 reports over at least 50 ms. Reports that share a time stamp
// (the frames of one read under "clock=read", or of a mouse node) have an interval of 0; they
// count as reports all the same.
//
// The summary gives the median, 90th and 99th percentile and maximum of the intervals (pauses
// of more than 100 ms left out) and of the latencies, and the report rate of the median
// interval: one distribution, so that no two of its figures contradict each other.
//
// Threads: report runs on the device's report thread; the other operations on the main thread
// once reports have stopped (after the device's callback is replaced). A mutex makes the
// summary safe to ask for while reports still arrive, too.

#ifndef TRAVIK_TOOLS_MOTIONMONITOR_H
#define TRAVIK_TOOLS_MOTIONMONITOR_H

#include <cstddef>
#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "travik/foundation/TimeStamp.h"

namespace travik {

class ZevozozuDevice;
class DisplayDevice;
class TransferFunction;

class MotionMonitor {
public:
    // A function to show, with its label (the URI as the user gave it). Not owned.
    struct Column {
        std::string label;
        TransferFunction* function;
    };

    // Writes to out (kept, not owned). input and output are the devices the functions were
    // made with (for the distances of the summary).
    MotionMonitor(std::ostream& out, bool csv, std::vector<Column> columns,
                  ZevozozuDevice* input, DisplayDevice* output);

    // The legend and column titles (or the CSV header row).
    void writeHeader();
    // One report that arrived at arrival (TimeStamp::now() on entering the callback): runs
    // every function on it and writes its line (flushed).
    void report(TimeStamp::nanotime timestamp, int dx, int dy, int buttons,
                TimeStamp::nanotime arrival);
    // Reports, the distributions of the intervals and latencies, the rate, counts and pixels
    // travelled; several lines.
    void writeSummary(std::ostream& to) const;

    std::size_t reportCount() const;

    // Shows at most count reports (0: no limit, the default); later reports are dropped
    // unseen, so that a session that stops after count reports prints exactly count lines
    // however many arrive before it stops. Before the first report.
    void limitReports(std::size_t count);
    // Whether the limit is reached.
    bool limitReached() const;

    // A ZevozozuCallback whose context is a MotionMonitor.
    static void callback(void* context, TimeStamp::nanotime timestamp, int dx, int dy,
                         int buttons);

private:
    double runningRate(TimeStamp::nanotime timestamp);

    std::ostream& out;
    const bool csv;
    std::vector<Column> columns;
    ZevozozuDevice* input;
    DisplayDevice* output;

    mutable std::mutex mutex;
    std::size_t reports = 0;
    std::size_t reportLimit = 0;             // 0: none
    TimeStamp::nanotime first = 0;
    TimeStamp::nanotime last = 0;
    std::deque<TimeStamp::nanotime> window;  // report times of the running estimate
    // Every interval not longer than a pause, and every latency, in nanoseconds, in arrival
    // order (sorted for the summary).
    std::vector<TimeStamp::nanotime> intervals;
    std::vector<TimeStamp::nanotime> latencies;
    double countsTravelled = 0;
    long sumDx = 0, sumDy = 0;
    std::vector<double> pixelsTravelled;     // per column
    std::vector<long> sumPx, sumPy;
};

}  // namespace travik

#endif
