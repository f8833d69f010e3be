/*
 * Records callback reports and listener notices under a mutex, so that a test can copy them or
 * wait for them while another thread delivers them. The static callbacks find their log through
 * the context pointer, run the optional hook, append the entry and wake the waiters. The log must
 * therefore outlive its registration.
 */
#include "linuxCallbackLogs.h"

#include <algorithm>

#include "linuxAttachedDevices.h"

namespace travik {
namespace test {

using emulation::linuxAttachedDevices;

void ReportLog::callback(void* context, TimeStamp::nanotime timestamp, int dx, int dy,
                         int buttons) {
    ReportLog* self = static_cast<ReportLog*>(context);
    const Report report{timestamp, dx, dy, buttons, std::this_thread::get_id()};
    // The hook runs before the lock is taken, so it may call reports() itself; under the lock that
    // would block on the same mutex.
    if (self->onReport) self->onReport(report);
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->log.push_back(report);
    }
    self->arrived.notify_all();
}

std::vector<Report> ReportLog::reports() const {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

bool ReportLog::waitForCount(std::size_t count) const {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is tested before sleeping, so reports that came earlier count too. False means
    // the time ran out.
    return arrived.wait_for(lock, linuxAttachedDevices::kPatience,
                            [&] { return log.size() >= count; });
}

void NoticeLog::callback(void* context, const ZevozozuDeviceDescriptor& descriptor, bool wasAdded) {
    NoticeLog* self = static_cast<NoticeLog*>(context);
    // The notice holds its own strings and stays valid after the descriptor is gone.
    const Notice notice{descriptor.uri.asString(), descriptor.product, wasAdded};
    if (self->onNotice) self->onNotice(notice);
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->log.push_back(notice);
    }
    self->arrived.notify_all();
}

std::vector<Notice> NoticeLog::notices() const {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

std::size_t NoticeLog::count(const std::string& uri, bool wasAdded) const {
    std::lock_guard<std::mutex> lock(mutex);
    return std::count_if(log.begin(), log.end(), [&](const Notice& notice) {
        return notice.uri == uri && notice.wasAdded == wasAdded;
    });
}

bool NoticeLog::waitFor(const std::string& uri, bool wasAdded) const {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, linuxAttachedDevices::kPatience, [&] {
        return std::any_of(log.begin(), log.end(), [&](const Notice& notice) {
            return notice.uri == uri && notice.wasAdded == wasAdded;
        });
    });
}

}  // namespace test
}  // namespace travik
