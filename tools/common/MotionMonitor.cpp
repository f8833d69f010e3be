/*
 * Turns motion reports into table or CSV rows as they arrive, and keeps the totals for a closing
 * summary. Each report enters through the static callback, which stamps its arrival and hands it
 * to report; there the counts go through every column's function and one row is written. The
 * counters, the rate window and the row output share one mutex, because reports come from a reader
 * thread while the main thread checks the limit. writeHeader has to run before the first report
 * for the titles to stand above the rows, and writeSummary reads whatever has accumulated by then.
 */
#include "MotionMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "ToolOutput.h"
#include "travik/travik.h"

namespace travik {

namespace {

// A longer interval is a pause: the mouse was at rest, not reporting slowly.
const TimeStamp::nanotime kPause = 100 * TimeStamp::one_millisecond;
const TimeStamp::nanotime kWindow = TimeStamp::one_second;
const std::size_t kMinWindowReports = 5;
// Guards against a rate taken from a handful of closely spaced reports. At 8 ms spacing five
// reports span only 32 ms, so the rate first shows at the eighth, with 56 ms.
const TimeStamp::nanotime kMinWindowSpan = 50 * TimeStamp::one_millisecond;

const double kMillimetresPerInch = 25.4;

// "hh:mm:ss.uuuuuu" (UTC) of the library's text form "YYYY-MM-DDThh:mm:ss.nnnnnnnnnZ".
std::string timeOfDay(TimeStamp::nanotime t) {
    const std::string text = TimeStamp::int2string(t);
    const std::string::size_type at = text.find('T');
    // The 'T' and the 15 characters after it need 16 from its position; text of another shape is
    // returned whole. The cut drops the last three digits without rounding.
    if (at == std::string::npos || text.size() < at + 16) return text;
    return text.substr(at + 1, 15);
}

// The first three places are fixed so that rows line up: 5 gives "L-M", 0 gives "---". The other
// two letters are appended only while pressed, so 16 gives "---E".
std::string buttonLetters(int buttons) {
    std::string letters = "---";
    if (buttons & 1) letters[0] = 'L';
    if (buttons & 2) letters[1] = 'R';
    if (buttons & 4) letters[2] = 'M';
    // Only from a device whose URI asks for five buttons.
    if (buttons & 8) letters += 'S';
    if (buttons & 16) letters += 'E';
    return letters;
}

std::string fixed(double value, int decimals) {
    // A stream of its own keeps std::fixed and the precision from sticking to the output stream.
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

// The value below which the fraction of the sorted values lies, by nearest rank (the median
// at 0.5 is a value that occurred, never a mean of two). sorted is not empty.
TimeStamp::nanotime nearestRank(const std::vector<TimeStamp::nanotime>& sorted, double fraction) {
    // With five values, 0.5 gives ceil(2.5) = 3, the third value; with four it gives 2, the lower
    // of the middle pair.
    std::size_t rank = static_cast<std::size_t>(std::ceil(fraction * sorted.size()));
    // A rank of 0 would wrap the unsigned index below.
    if (rank < 1) rank = 1;
    return sorted[rank - 1];
}

// "median 8.000 ms, p90 8.125 ms, p99 9.000 ms, max 12.000 ms" of sorted values in
// nanoseconds, shown in units of unitNs with the decimals; "-" when there are none.
std::string distribution(const std::vector<TimeStamp::nanotime>& values,
                         TimeStamp::nanotime unitNs, int decimals, const std::string& unit) {
    // The values must be in ascending order, since the maximum is simply the last one. Returning
    // here also keeps nearestRank and back() off an empty vector.
    if (values.empty()) return "-";
    const auto shown = [&](TimeStamp::nanotime ns) {
        return fixed(static_cast<double>(ns) / unitNs, decimals) + " " + unit;
    };
    return "median " + shown(nearestRank(values, 0.5)) + ", p90 " +
           shown(nearestRank(values, 0.9)) + ", p99 " + shown(nearestRank(values, 0.99)) +
           ", max " + shown(values.back());
}

}  // namespace

// The totals are sized from columns because shown has already been moved from. That relies on
// columns being declared ahead of them in the class, as members are initialised in declaration
// order.
MotionMonitor::MotionMonitor(std::ostream& target, bool asCsv, std::vector<Column> shown,
                             ZevozozuDevice* device, DisplayDevice* display)
    : out(target),
      csv(asCsv),
      columns(std::move(shown)),
      input(device),
      output(display),
      pixelsTravelled(columns.size(), 0.0),
      sumPx(columns.size(), 0),
      sumPy(columns.size(), 0) {}

void MotionMonitor::callback(void* context, TimeStamp::nanotime timestamp, int dx, int dy,
                             int buttons) {
    // First, so that the latency leaves out the monitor's own work.
    const TimeStamp::nanotime arrival = TimeStamp::now();
    // The context registered with this callback must be the MotionMonitor itself, as the cast is
    // unchecked.
    static_cast<MotionMonitor*>(context)->report(timestamp, dx, dy, buttons, arrival);
}

void MotionMonitor::writeHeader() {
    std::lock_guard<std::mutex> lock(mutex);
    if (csv) {
        // The field order here has to match the CSV row in report.
        out << "timestamp_ns,time,interval_ms,latency_us,dx,dy,buttons";
        for (const Column& column : columns) {
            out << "," << ToolOutput::csvField(column.label + " px") << ","
                << ToolOutput::csvField(column.label + " py");
        }
        out << ",rate_hz" << std::endl;
        return;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        out << "[" << i + 1 << "] " << columns[i].label << "\n";
    }
    // These widths are repeated in report's rows; change both together.
    out << std::left << std::setw(16) << "time (UTC)" << std::right << std::setw(10)
        << "interval" << std::setw(10) << "latency" << std::setw(7) << "dx" << std::setw(7)
        << "dy" << std::setw(8) << "buttons";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::ostringstream title;
        title << "[" << i + 1 << "] px";
        out << " |" << std::setw(8) << title.str() << std::setw(8) << "py";
    }
    out << " |" << std::setw(9) << "rate" << "\n";
    out << std::left << std::setw(16) << "" << std::right << std::setw(10) << "ms"
        << std::setw(10) << "us" << std::setw(7) << "counts" << std::setw(7) << "counts"
        << std::setw(8) << "";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        out << " |" << std::setw(8) << "pixels" << std::setw(8) << "pixels";
    }
    out << " |" << std::setw(9) << "Hz" << std::endl;
}

// Returns reports per second over the recent window, or -1 while there is too little to judge by.
// The caller holds the mutex.
double MotionMonitor::runningRate(TimeStamp::nanotime timestamp) {
    // Without this, the time at rest would count as slow reporting after the mouse moves again.
    if (!window.empty() && timestamp - window.back() > kPause) window.clear();
    window.push_back(timestamp);
    while (timestamp - window.front() > kWindow) window.pop_front();
    const TimeStamp::nanotime span = window.back() - window.front();
    if (window.size() < kMinWindowReports || span < kMinWindowSpan) return -1;
    // n reports enclose n - 1 intervals: 126 reports at 8 ms span one second and give 125 Hz.
    return (window.size() - 1) * static_cast<double>(TimeStamp::one_second) / span;
}

void MotionMonitor::report(TimeStamp::nanotime timestamp, int dx, int dy, int buttons,
                           TimeStamp::nanotime arrival) {
    std::lock_guard<std::mutex> lock(mutex);
    // The reader thread goes on delivering until the main thread stops it.
    if (reportLimit > 0 && reports >= reportLimit) return;
    const bool isFirst = reports == 0;
    const TimeStamp::nanotime interval = isFirst ? 0 : timestamp - last;
    if (isFirst) first = timestamp;
    // Pauses and backward time stamps stay out of the statistics, though the row still shows the
    // interval.
    if (!isFirst && interval >= 0 && interval <= kPause) intervals.push_back(interval);
    const TimeStamp::nanotime latency = arrival - timestamp;
    latencies.push_back(latency);
    last = timestamp;
    ++reports;
    const double rate = runningRate(timestamp);
    // Path length, so it never shrinks: moves of 3 and then -3 add up to 6 here, while sumDx
    // returns to 0.
    countsTravelled += std::hypot(dx, dy);
    sumDx += dx;
    sumDy += dy;

    std::vector<int> px(columns.size()), py(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Each function gets the same counts and time stamp, so columns differ only by their
        // function. The mutex is held meanwhile, so a slow function also delays limitReached.
        columns[i].function->applyi(dx, dy, &px[i], &py[i], timestamp);
        pixelsTravelled[i] += std::hypot(px[i], py[i]);
        sumPx[i] += px[i];
        sumPy[i] += py[i];
    }

    const std::string intervalText =
        isFirst ? "" : fixed(static_cast<double>(interval) / TimeStamp::one_millisecond, 3);
    // A missing rate becomes an empty CSV field, which keeps the number of fields constant; the
    // table shows "-" instead.
    const std::string rateText = rate < 0 ? "" : fixed(rate, 1);
    const long long latencyUs = latency / TimeStamp::one_microsecond;
    if (csv) {
        out << timestamp << "," << timeOfDay(timestamp) << "," << intervalText << ","
            << latencyUs << "," << dx << "," << dy << "," << buttons;
        for (std::size_t i = 0; i < columns.size(); ++i) out << "," << px[i] << "," << py[i];
        out << "," << rateText << std::endl;
        return;
    }
    out << std::left << std::setw(16) << timeOfDay(timestamp) << std::right << std::setw(10)
        << (isFirst ? "-" : intervalText) << std::setw(10) << latencyUs << std::setw(7) << dx
        << std::setw(7) << dy << std::setw(8) << buttonLetters(buttons);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        out << " |" << std::setw(8) << px[i] << std::setw(8) << py[i];
    }
    out << " |" << std::setw(9) << (rate < 0 ? "-" : rateText) << std::endl;
}

std::size_t MotionMonitor::reportCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return reports;
}

// A count of 0 means no limit. Once the limit is reached, report drops further reports before they
// touch any total.
void MotionMonitor::limitReports(std::size_t count) {
    std::lock_guard<std::mutex> lock(mutex);
    reportLimit = count;
}

bool MotionMonitor::limitReached() const {
    std::lock_guard<std::mutex> lock(mutex);
    return reportLimit > 0 && reports >= reportLimit;
}

void MotionMonitor::writeSummary(std::ostream& to) const {
    std::lock_guard<std::mutex> lock(mutex);
    const double seconds = reports ? static_cast<double>(last - first) / TimeStamp::one_second : 0;
    to << "summary: " << reports << " reports in " << fixed(seconds, 3) << " s\n";
    // Sorted as a copy, because this method is const and the recorded values keep their arrival
    // order.
    std::vector<TimeStamp::nanotime> sortedIntervals = intervals;
    std::sort(sortedIntervals.begin(), sortedIntervals.end());
    std::vector<TimeStamp::nanotime> sortedLatencies = latencies;
    std::sort(sortedLatencies.begin(), sortedLatencies.end());
    to << "  intervals: " << distribution(sortedIntervals, TimeStamp::one_millisecond, 3, "ms")
       << " (pauses over 100 ms left out)\n";
    to << "  latencies: " << distribution(sortedLatencies, TimeStamp::one_microsecond, 0, "us")
       << " (arrival in the callback minus the time stamp)\n";
    // A median of 0, from no usable intervals or from equal time stamps, prints "-" rather than
    // dividing by zero. A median of 8 ms prints 125.0 Hz.
    const TimeStamp::nanotime medianInterval =
        sortedIntervals.empty() ? 0 : nearestRank(sortedIntervals, 0.5);
    to << "  report rate: "
       << (medianInterval > 0
               ? fixed(static_cast<double>(TimeStamp::one_second) / medianInterval, 1) + " Hz"
               : std::string("-"))
       << " (of the median interval)\n";
    // Counts divided by counts per inch give inches: 800 counts at 400 cpi are 2 inches, or 50.8
    // mm.
    const double cpi = input->getResolution();
    to << "  counts travelled: " << fixed(countsTravelled, 1) << " (dx " << sumDx << ", dy "
       << sumDy << "), " << fixed(countsTravelled / cpi * kMillimetresPerInch, 1) << " mm at "
       << cpi << " cpi\n";
    // The same conversion with the display's resolution, so hand travel and pointer travel can be
    // compared in millimetres.
    const double ppi = output->getResolution();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        to << "  [" << i + 1 << "] pixels travelled: "
           << fixed(pixelsTravelled[i], 1) << " (dx " << sumPx[i] << ", dy " << sumPy[i] << "), "
           << fixed(pixelsTravelled[i] / ppi * kMillimetresPerInch, 1) << " mm at "
           << fixed(ppi, 1) << " ppi\n";
    }
    to.flush();
}

}  // namespace travik
