#include "travik/input/ZevozozuDevice.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "travik/foundation/DefaultDeviceURIPrivate.h"
#include "travik/foundation/TimeDifferencePrivate.h"
#include "travik/foundation/URIValidationPrivate.h"
#include "travik/input/DeviceSchemeTablePrivate.h"

namespace travik {

namespace {

// Upper bounds (inclusive) of the interval classes 1 to 4, in microseconds:
// roughly one report every 8 ms (125 Hz), 4 ms (250 Hz), 2 ms (500 Hz) and
// 1 ms (1000 Hz), each class reaching halfway to its slower neighbour.
const std::int64_t kPauseAboveUs = 14000;
const std::int64_t k125HzAboveUs = 6000;
const std::int64_t k250HzAboveUs = 3000;
const std::int64_t k500HzAboveUs = 1500;

// Fewer counted intervals than this give no estimate.
const std::uint64_t kMinimumIntervals = 25;

}  // namespace

ZevozozuDevice::ZevozozuDevice() : lastTimestamp(0) {
    for (auto& count : intervalCounts) count.store(0, std::memory_order_relaxed);
}

ZevozozuDevice::~ZevozozuDevice() {}

ZevozozuDevice* ZevozozuDevice::create(std::string uri) {
    return create(std::move(uri), URICheck::lenient);
}

ZevozozuDevice* ZevozozuDevice::create(std::string uri, URICheck check) {
    uri = detail::applyDefaultDeviceURI(uri, "ZEVOZOZU_DEVICE");

    URI parsed(uri);
    for (const detail::DeviceScheme& scheme : detail::deviceSchemeTable()) {
        if (scheme.info.name != parsed.scheme) continue;
        detail::reportURIProblems(detail::uriProblems(parsed, scheme.info), check,
                                  "ZevozozuDevice::create");
        return scheme.make(parsed);
    }
    throw std::runtime_error("Unsupported zevozozu device: \"" + uri + "\"");
}

ZevozozuDevice* ZevozozuDevice::create(const char* uri) {
    return create(std::string(uri ? uri : ""), URICheck::lenient);
}

ZevozozuDevice* ZevozozuDevice::create(const char* uri, URICheck check) {
    return create(std::string(uri ? uri : ""), check);
}

void ZevozozuDevice::idle(int milliseconds) {
    // Counted in 64 bits: a long idle must neither overflow nor wrap into a
    // different duration.
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool ZevozozuDevice::isActive() const { return true; }
int ZevozozuDevice::getVendorID() const { return 0; }
std::string ZevozozuDevice::getVendor() const { return "???"; }
int ZevozozuDevice::getProductID() const { return 0; }
std::string ZevozozuDevice::getProduct() const { return "???"; }
void ZevozozuDevice::setDebugLevel(int) {}
void ZevozozuDevice::debug(std::ostream&) const {}

void ZevozozuDevice::registerTimestamp(TimeStamp::nanotime timestamp) {
    const TimeStamp::nanotime previous = lastTimestamp.load(std::memory_order_relaxed);
    // A difference beyond the 64-bit range saturates in its direction; both saturated values
    // land in the same class as the true one.
    const std::int64_t us = detail::microsecondsTruncated(timestamp, previous);
    lastTimestamp.store(timestamp, std::memory_order_relaxed);

    int cls;
    if (us > kPauseAboveUs) cls = 0;
    else if (us > k125HzAboveUs) cls = 1;
    else if (us > k250HzAboveUs) cls = 2;
    else if (us > k500HzAboveUs) cls = 3;
    else if (us > 0) cls = 4;
    else return;
    // Single writer: fetch_add needs no stronger ordering than the readers.
    intervalCounts[cls].fetch_add(1, std::memory_order_relaxed);
}

double ZevozozuDevice::estimatedUpdateFrequency() const {
    std::uint64_t counts[5];
    for (int i = 0; i < 5; ++i) counts[i] = intervalCounts[i].load(std::memory_order_relaxed);
    // Class 0 (pauses) says nothing about the rate.
    const std::uint64_t n = counts[1] + counts[2] + counts[3] + counts[4];
    if (n < kMinimumIntervals) return -1.0;

    const double total = static_cast<double>(n);
    // Faster classes first, with lower thresholds: a device that ever reports
    // quickly is a fast device pausing now and then.
    if (counts[4] / total > 0.1) return 1000.0;
    if (counts[3] / total > 0.2) return 500.0;
    if (counts[2] / total > 0.3) return 250.0;
    if (counts[1] / total > 0.4) return 125.0;
    return -1.0;
}

}  // namespace travik
