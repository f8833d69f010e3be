/*
 * Runs a device's reports through transfer functions as they arrive and later checks a tool's CSV
 * rows against the results. The constructor builds the functions, the callback appends one report
 * per call, and matches() walks rows and reports in step. One mutex guards the report list, shared
 * by the callback and the readers, and a condition variable wakes whoever waits for a number of
 * reports. Wait for the expected count before calling matches(), because a report still on its way
 * makes the row counts differ.
 */
#include "LivePixels.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace travik {
namespace test {

namespace {

// getline yields no cell after a trailing comma and none for an empty row, so such rows come out
// short and fail the cell count in matches().
std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    std::stringstream in(row);
    std::string cell;
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    return cells;
}

// Whether the cell is exactly the integer value.
bool isInteger(const std::string& cell, long long value) { return cell == std::to_string(value); }

// Whether the cell (printed with 17 significant digits, which read back to the same double)
// reads as value, bit for bit (so that -0 and 0 differ too).
bool isDouble(const std::string& cell, double value) {
    char* end = nullptr;
    const double read = std::strtod(cell.c_str(), &end);
    // strtod stops at once on an empty cell and leaves end at the terminator, so without the
    // empty() test it would read as 0.
    if (cell.empty() || *end != '\0') return false;
    std::uint64_t readBits, valueBits;
    std::memcpy(&readBits, &read, sizeof(read));
    std::memcpy(&valueBits, &value, sizeof(value));
    return readBits == valueBits;
}

}  // namespace

LivePixels::LivePixels(const std::vector<std::string>& functions, ZevozozuDevice* device,
                       DisplayDevice* display) {
    for (const std::string& uri : functions) {
        // Both vectors grow together, so index i is the same URI in each, in the order of the
        // CSV's columns.
        whole_.emplace_back(TransferFunction::create(uri, device, display));
        fractional_.emplace_back(TransferFunction::create(uri, device, display));
    }
}

void LivePixels::callback(void* context, TimeStamp::nanotime time, int dx, int dy,
                          int buttons) {
    LivePixels* self = static_cast<LivePixels*>(context);
    std::lock_guard<std::mutex> guard(self->lock_);
    Report report{time, dx, dy, buttons, {}, {}};
    for (std::size_t i = 0; i < self->whole_.size(); ++i) {
        int px = 0, py = 0;
        double fx = 0.0, fy = 0.0;
        // Both calls get the report's own time stamp, and the lock is held throughout, so the
        // functions see the reports in the order they are stored.
        self->whole_[i]->applyi(dx, dy, &px, &py, time);
        self->fractional_[i]->applyd(dx, dy, &fx, &fy, time);
        report.whole.insert(report.whole.end(), {px, py});
        report.fractional.insert(report.fractional.end(), {fx, fy});
    }
    self->reports_.push_back(report);
    self->arrived_.notify_all();
}

bool LivePixels::waitForCount(std::size_t count, std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> guard(lock_);
    // The predicate is tested before sleeping, so reports that came earlier count and a wakeup for
    // too few goes back to waiting.
    return arrived_.wait_for(guard, patience, [&] { return reports_.size() >= count; });
}

std::size_t LivePixels::count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reports_.size();
}

::testing::AssertionResult LivePixels::matches(const std::vector<std::string>& rows) const {
    // Held to the end, so that no report can be added between the size check and the comparison.
    std::lock_guard<std::mutex> guard(lock_);
    if (rows.size() != reports_.size())
        return ::testing::AssertionFailure() << rows.size() << " rows for " << reports_.size()
                                             << " live reports";
    bool anyPixel = false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Report& live = reports_[r];
        const std::vector<std::string> cells = cellsOf(rows[r]);
        std::ostringstream expected;
        expected.precision(17);
        expected << live.time << "," << live.dx << "," << live.dy << "," << live.buttons;
        for (std::size_t i = 0; i < live.whole.size(); i += 2)
            expected << "," << live.whole[i] << "," << live.whole[i + 1] << ","
                     << live.fractional[i] << "," << live.fractional[i + 1];
        const auto mismatch = [&](const std::string& what) {
            return ::testing::AssertionFailure() << "row " << r << ": " << what << "\n  tool: "
                                                 << rows[r] << "\n  live: " << expected.str();
        };
        // Four leading cells, then four per function, while whole holds two values per function:
        // two functions give 4 + 2 * 4 = 12.
        if (cells.size() != 4 + 2 * live.whole.size()) return mismatch("the number of cells");
        // The time stamp has 19 digits, beyond a double's: compared as an integer's text.
        if (!isInteger(cells[0], live.time)) return mismatch("the time stamp");
        if (!isInteger(cells[1], live.dx) || !isInteger(cells[2], live.dy) ||
            !isInteger(cells[3], live.buttons))
            return mismatch("the counts or buttons");
        for (std::size_t i = 0; i < live.whole.size(); i += 2) {
            // For the second function i is 2, so its whole pixels are in cells 8 and 9 and its
            // fractional ones in 10 and 11.
            const std::size_t cell = 4 + 2 * i;
            const std::string function = "function " + std::to_string(i / 2 + 1) + ": ";
            if (!isInteger(cells[cell], live.whole[i]) ||
                !isInteger(cells[cell + 1], live.whole[i + 1]))
                return mismatch(function + "the whole pixels");
            if (!isDouble(cells[cell + 2], live.fractional[i]) ||
                !isDouble(cells[cell + 3], live.fractional[i + 1]))
                return mismatch(function + "the fractional pixels");
            anyPixel = anyPixel || live.whole[i] != 0 || live.whole[i + 1] != 0;
        }
    }
    // Only whole pixels count here, so fractional movement alone still fails, as do zero rows
    // against zero reports.
    if (!anyPixel) return ::testing::AssertionFailure() << "every pixel is 0: nothing compared";
    return ::testing::AssertionSuccess();
}

}  // namespace test
}  // namespace travik
