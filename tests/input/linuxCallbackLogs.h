// Test support: thread-safe recorders of zevozozu callbacks and device listeners, with waits
// on them (linuxAttachedDevices::kPatience).

#ifndef TRAVIK_TESTS_INPUT_LINUXCALLBACKLOGS_H
#define TRAVIK_TESTS_INPUT_LINUXCALLBACKLOGS_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "travik/foundation/TimeStamp.h"
#include "travik/input/ZevozozuDeviceDescriptor.h"

namespace travik {
namespace test {

// Zevozozu callback reports, in arrival order.
struct Report {
    TimeStamp::nanotime timestamp;
    int dx;
    int dy;
    int buttons;
    std::thread::id thread;
};
class ReportLog {
public:
    // A ZevozozuCallback; context is the ReportLog.
    static void callback(void* context, TimeStamp::nanotime timestamp, int dx, int dy, int buttons);
    std::vector<Report> reports() const;
    // Waits until at least count reports arrived.
    bool waitForCount(std::size_t count) const;

    // Runs inside the callback, before the report is recorded, so that a wait for the report
    // also waits for it (optional; set it before the callback is registered).
    std::function<void(const Report&)> onReport;

private:
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::vector<Report> log;
};

// Listener notices, in arrival order.
struct Notice {
    std::string uri;
    std::string product;
    bool wasAdded;
};
class NoticeLog {
public:
    // A DeviceUpdateCallback; context is the NoticeLog.
    static void callback(void* context, const ZevozozuDeviceDescriptor& descriptor, bool wasAdded);
    std::vector<Notice> notices() const;
    // Waits until a notice (uri, wasAdded) arrived.
    bool waitFor(const std::string& uri, bool wasAdded) const;
    // The number of notices (uri, wasAdded).
    std::size_t count(const std::string& uri, bool wasAdded) const;

    // Runs inside the listener, before the notice is recorded (optional; set it before the
    // listener is registered).
    std::function<void(const Notice&)> onNotice;

private:
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::vector<Notice> log;
};

}  // namespace test
}  // namespace travik

#endif
