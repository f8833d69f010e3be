#include "travik/input/linuxReplayZevozozuDevicePrivate.h"

#include <linux/input.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "travik/input/PlatformInputPrivate.h"
#include "travik/input/linuxEvdevDecoderPrivate.h"

namespace travik {
namespace detail {

namespace {

const double kDefaultCpi = 400.0;
const double kDefaultHz = 125.0;
const double kLongestWaitUs = 100.0 * 365.25 * 86400.0 * 1e6;

double positiveKey(const URI& uri, const char* key, double fallback, bool zeroAllowed) {
    double value = fallback;
    if (!URI::getQueryArg(uri.query, key, &value)) return fallback;
    if (!std::isfinite(value) || value < 0.0 || (!zeroAllowed && value == 0.0))
        throw std::runtime_error("replay: key \"" + std::string(key) + "\" must be a number " +
                                 (zeroAllowed ? "of at least 0" : "above 0") + ", not \"" +
                                 std::to_string(value) + "\" in \"" + uri.asString() + "\"");
    return value;
}

// 10^6 divided by the median of the positive intervals between frames (µs), else -1.
double medianRate(const std::vector<linuxReplayFrame>& frames) {
    std::vector<std::int64_t> intervals;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const std::int64_t us = frames[i].timeUs - frames[i - 1].timeUs;
        if (us > 0) intervals.push_back(us);
    }
    if (intervals.empty()) return -1.0;
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2,
                     intervals.end());
    return 1e6 / static_cast<double>(intervals[intervals.size() / 2]);
}

}  // namespace

std::vector<linuxReplayFrame> decodeRecordedEvents(const std::vector<linuxRecordedEvent>& events) {
    std::vector<linuxReplayFrame> frames;
    linuxEvdevDecoder decoder;
    std::vector<linuxMotionFrame> decoded;
    // One event at a time, so that each frame the decoder completes takes the time of the event
    // that completed it (its SYN_REPORT).
    for (const linuxRecordedEvent& recorded : events) {
        input_event event{};
        event.input_event_sec = static_cast<decltype(event.input_event_sec)>(recorded.timeUs /
                                                                              1000000);
        event.input_event_usec = static_cast<decltype(event.input_event_usec)>(recorded.timeUs %
                                                                               1000000);
        event.type = static_cast<__u16>(recorded.type);
        event.code = static_cast<__u16>(recorded.code);
        event.value = recorded.value;
        decoded.clear();
        // No descriptor to ask after SYN_DROPPED: the null query makes the decoder apply the
        // span's key events.
        decoder.decode(reinterpret_cast<const unsigned char*>(&event), sizeof event, decoded,
                       nullptr, nullptr);
        for (const linuxMotionFrame& frame : decoded)
            frames.push_back({recorded.timeUs, frame.dx, frame.dy, frame.buttons});
    }
    return frames;
}

// Shared by the device and its playback thread, so that the thread may outlive a device that
// its callback destroyed.
struct linuxReplayZevozozuDevice::Playback {
    std::vector<linuxReplayFrame> frames;  // fixed once playing
    double speed = 1.0;
    bool loop = false;
    bool originalTimes = false;
    TimeStamp::nanotime firstEventTime = TimeStamp::undef;  // from the header comment
    std::int64_t passUs = 0;  // a loop's pass: the recording and one median interval

    // lock guards the fields below. It is recursive because a callback, which runs with it
    // held, may destroy the device, whose destructor takes it too.
    std::recursive_mutex lock;
    std::condition_variable_any wake;
    ZevozozuCallback callback = nullptr;
    void* context = nullptr;
    linuxReplayZevozozuDevice* owner;  // null once the device is gone
    bool stopping = false;
    bool started = false;
    std::thread player;
    std::atomic<bool> active{true};
    // Threads about to take lock from outside playback (setZevozozuCallback, the destructor):
    // at speed 0 the player lets go of the lock between frames only while one is waiting, so
    // that a batch replay costs an atomic load per frame instead of a lock hand-over.
    std::atomic<int> waiting{0};

    // Takes lock for a caller outside playback.
    std::unique_lock<std::recursive_mutex> lockFromOutside() {
        waiting.fetch_add(1);
        std::unique_lock<std::recursive_mutex> guard(lock);
        waiting.fetch_sub(1);
        return guard;
    }

    static void play(std::shared_ptr<Playback> self);
};

linuxReplayZevozozuDevice::linuxReplayZevozozuDevice(const URI& uri)
    : playback(std::make_shared<Playback>()) {
    // The path as written, as the "input" scheme takes its node.
    file = uri.path.empty() ? uri.opaque : uri.path;
    if (file.empty())
        throw std::runtime_error("replay: no file in \"" + uri.asString() +
                                 "\" (replay:/path/to/recording.yml)");
    playback->owner = this;
    playback->speed = positiveKey(uri, "speed", 1.0, true);
    URI::getQueryArg(uri.query, "loop", &playback->loop);
    std::string times = "now";
    URI::getQueryArg(uri.query, "times", &times);
    if (times != "now" && times != "original")
        throw std::runtime_error("replay: key \"times\" must be \"now\" or \"original\", not \"" +
                                 times + "\" in \"" + uri.asString() + "\"");
    playback->originalTimes = times == "original";

    const linuxRecording recording = readLinuxRecording(file);
    playback->frames = decodeRecordedEvents(recording.events);
    const std::vector<linuxReplayFrame>& frames = playback->frames;
    product = recording.name;
    playback->firstEventTime = recording.firstEventTime;
    recordedCpi = recording.cpi > 0.0 ? recording.cpi : kDefaultCpi;
    const double median = medianRate(frames);
    const double medianHz = median > 0.0 ? median : kDefaultHz;
    // The recorded device's own rate when the recorder noted it: a function that reads the
    // device's frequency then computes what it computed live.
    recordedHz = recording.rateHz > 0.0 ? recording.rateHz : medianHz;
    cpi = positiveKey(uri, "cpi", recordedCpi, false);
    hz = positiveKey(uri, "hz", recordedHz, false);
    givenQuery = uri.query;
    if (!frames.empty()) {
        // From the earliest frame to one median interval past the latest one: a recording whose
        // times go back (a clock set back while it was made) still takes its time to loop.
        std::int64_t earliestUs = frames.front().timeUs, latestUs = frames.front().timeUs;
        for (const linuxReplayFrame& frame : frames) {
            earliestUs = std::min(earliestUs, frame.timeUs);
            latestUs = std::max(latestUs, frame.timeUs);
        }
        playback->passUs = latestUs - earliestUs +
                           std::max<std::int64_t>(1, static_cast<std::int64_t>(1e6 / medianHz));
    }
}

linuxReplayZevozozuDevice::~linuxReplayZevozozuDevice() {
    std::thread player;
    {
        const std::unique_lock<std::recursive_mutex> guard = playback->lockFromOutside();
        playback->stopping = true;
        playback->callback = nullptr;
        playback->owner = nullptr;
        player = std::move(playback->player);
    }
    playback->wake.notify_all();
    if (!player.joinable()) return;
    // From within the callback the thread cannot wait for itself: it ends on its own once the
    // callback returned, holding the shared state alone.
    if (player.get_id() == std::this_thread::get_id()) player.detach();
    else player.join();
}

const std::vector<linuxReplayFrame>& linuxReplayZevozozuDevice::frames() const {
    return playback->frames;
}

bool linuxReplayZevozozuDevice::isActive() const { return playback->active.load(); }

std::string linuxReplayZevozozuDevice::getProduct() const {
    return product.empty() ? ZevozozuDevice::getProduct() : product;
}

double linuxReplayZevozozuDevice::getResolution(double* defaultValue) const {
    if (defaultValue) *defaultValue = recordedCpi;
    return cpi;
}

double linuxReplayZevozozuDevice::getUpdateFrequency(double* defaultValue) const {
    if (defaultValue) *defaultValue = recordedHz;
    return hz;
}

URI linuxReplayZevozozuDevice::getURI(bool expanded, bool) const {
    URI uri;
    uri.scheme = "replay";
    // A relative file stays relative: it is the opaque part ("replay:rec.yml").
    if (!file.empty() && file[0] == '/') uri.path = file;
    else uri.opaque = file;
    if (!expanded) {
        uri.query = givenQuery;
        return uri;
    }
    URI::addQueryArg(uri.query, "speed", playback->speed);
    URI::addQueryArg(uri.query, "loop", playback->loop ? 1 : 0);
    URI::addQueryArg(uri.query, "cpi", cpi);
    URI::addQueryArg(uri.query, "hz", hz);
    URI::addQueryArg(uri.query, "times",
                     std::string(playback->originalTimes ? "original" : "now"));
    return uri;
}

void linuxReplayZevozozuDevice::setZevozozuCallback(ZevozozuCallback cb, void* ctx) {
    const std::unique_lock<std::recursive_mutex> guard = playback->lockFromOutside();
    playback->callback = cb;
    playback->context = ctx;
    if (cb && !playback->started) {
        playback->started = true;
        playback->player = std::thread(&Playback::play, playback);
    }
}

void linuxReplayZevozozuDevice::Playback::play(std::shared_ptr<Playback> self) {
    typedef std::chrono::steady_clock Clock;
    // The thread may wait here for the setZevozozuCallback that started it: playback starts
    // once it holds the lock.
    std::unique_lock<std::recursive_mutex> guard(self->lock);
    const TimeStamp::nanotime startedAt = TimeStamp::now();
    const Clock::time_point startedSteady = Clock::now();
    const std::vector<linuxReplayFrame>& frames = self->frames;
    const std::int64_t firstUs = frames.empty() ? 0 : frames.front().timeUs;
    // Where the first frame's time stamp lies.
    TimeStamp::nanotime origin = startedAt;
    if (self->originalTimes)
        origin = self->firstEventTime != TimeStamp::undef ? self->firstEventTime
                                                          : firstUs * TimeStamp::one_microsecond;
    for (std::int64_t pass = 0; !self->stopping && !frames.empty(); ++pass) {
        for (const linuxReplayFrame& frame : frames) {
            const std::int64_t sinceStartUs = pass * self->passUs + (frame.timeUs - firstUs);
            if (self->speed > 0.0) {
                // A speed near 0 stretches the wait beyond what the clock counts: a century
                // is as long as waits get.
                const double waitUs =
                    std::min(static_cast<double>(sinceStartUs) / self->speed, kLongestWaitUs);
                const Clock::time_point due =
                    startedSteady + std::chrono::microseconds(static_cast<std::int64_t>(waitUs));
                self->wake.wait_until(guard, due, [&self] { return self->stopping; });
            } else if (self->waiting.load(std::memory_order_relaxed) > 0) {
                // Let a waiting setZevozozuCallback or destructor in between frames.
                guard.unlock();
                std::this_thread::yield();
                guard.lock();
            }
            if (self->stopping) break;
            const TimeStamp::nanotime stamp = origin + sinceStartUs * TimeStamp::one_microsecond;
            self->owner->registerTimestamp(stamp);
            if (self->callback) self->callback(self->context, stamp, frame.dx, frame.dy,
                                               frame.buttons);
        }
        if (!self->loop) break;
    }
    self->active.store(false);
}

ZevozozuDevice* createReplayDevice(const URI& uri) { return new linuxReplayZevozozuDevice(uri); }

}  // namespace detail
}  // namespace travik
