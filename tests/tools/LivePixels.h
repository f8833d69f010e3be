// Test support: what transfer functions make of a device's reports, computed in the device's
// callback as a program would (applyi and applyd each on an instance of its own, so that
// neither changes the other's state), and the check that the rows of `dararuduv-replay --csv`
// are exactly those.
//
// The callback runs on the device's thread; the other members may run on any thread.

#ifndef TRAVIK_TESTS_TOOLS_LIVEPIXELS_H
#define TRAVIK_TESTS_TOOLS_LIVEPIXELS_H

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "travik/travik.h"

namespace travik {
namespace test {

class LivePixels {
public:
    // Instances of each function URI for the device and display, which must outlive this.
    LivePixels(const std::vector<std::string>& functions, ZevozozuDevice* device,
               DisplayDevice* display);

    // The device's callback, with this as its context.
    static void callback(void* context, TimeStamp::nanotime time, int dx, int dy, int buttons);

    // Waits until count reports have arrived; false after patience.
    bool waitForCount(std::size_t count, std::chrono::milliseconds patience);
    std::size_t count() const;

    // Whether the rows of `dararuduv-replay --csv` (its lines after the header) are the
    // reports: the same number, and in each the time stamp in nanoseconds, counts, buttons,
    // whole pixels equal and fractional pixels equal bit for bit. Fails too when every pixel
    // is 0, which would compare nothing.
    ::testing::AssertionResult matches(const std::vector<std::string>& rows) const;

private:
    struct Report {
        TimeStamp::nanotime time;
        int dx, dy, buttons;
        std::vector<int> whole;         // px, py per function
        std::vector<double> fractional; // fx, fy per function
    };

    std::vector<std::unique_ptr<TransferFunction>> whole_, fractional_;
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<Report> reports_;
};

}  // namespace test
}  // namespace travik

#endif
