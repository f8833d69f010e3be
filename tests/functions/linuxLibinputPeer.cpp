/*
 * Replays timed mouse reports through a real libinput context and hands back the accelerated
 * motion, so that it can serve as a reference. The constructor opens the context, adds the node,
 * applies profile and speed, and drains the arrival events so that they don't linger in the queue.
 * After that, feed writes a batch of frames into the node, collect dispatches libinput until the
 * batch's motion events are in, and feed pairs them with the reports by time. The button state
 * carries over from one report, batch and call to the next, and libinput's messages gather in the
 * peer's log, which the exceptions quote.
 */
#include "linuxLibinputPeer.h"

#include <fcntl.h>
#include <libinput.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "linuxEvdevFrames.h"
#include "linuxTestbed.h"

namespace travik {
namespace test {

using emulation::linuxEvdevFrames;
using emulation::linuxTestbed;

namespace {

// The frames written at once: with up to 6 records of 24 bytes each they stay below the 4 KiB
// that a terminal's input buffer holds, so the write never waits for libinput, which reads only
// when this thread dispatches.
constexpr std::size_t kBatchReports = 24;
// How long libinput may take to report a batch's motion.
constexpr int kPatienceMs = 5000;

// libinput expects a descriptor or a negative errno here, not open's plain -1.
int openNode(const char* path, int flags, void*) {
    const int fd = open(path, flags);
    return fd < 0 ? -errno : fd;
}

void closeNode(int fd, void*) { close(fd); }

const libinput_interface kInterface = {openNode, closeNode};

}  // namespace

// Stands outside the unnamed namespace because the class befriends travik::test::PeerLog; a type
// of that name inside it would be a different one, without access to log_.
struct PeerLog {
    static void handle(libinput* context, libinput_log_priority, const char* format,
                       va_list arguments) {
        auto* peer = static_cast<linuxLibinputPeer*>(libinput_get_user_data(context));
        // Longer messages are cut to 511 characters plus the terminator.
        char line[512];
        std::vsnprintf(line, sizeof(line), format, arguments);
        if (peer) peer->log_ += line;
    }
};

linuxLibinputPeer::linuxLibinputPeer(const std::string& node, Profile profile, double speed)
    : node_(node) {
    // The peer itself is the context's user data, which is how the log handler finds it; the
    // deleted copy operations keep that pointer valid.
    context_ = libinput_path_create_context(&kInterface, this);
    if (!context_) throw std::runtime_error("linuxLibinputPeer: no libinput context for " + node);
    // Handler and priority are set before the device is added, so that the reason for a refusal is
    // already in log_ when the exception is built.
    libinput_log_set_handler(context_, PeerLog::handle);
    libinput_log_set_priority(context_, LIBINPUT_LOG_PRIORITY_INFO);
    device_ = libinput_path_add_device(context_, node.c_str());
    if (!device_) {
        // The destructor doesn't run when a constructor throws, so each failing path releases what
        // it holds.
        libinput_unref(context_);
        throw std::runtime_error("linuxLibinputPeer: libinput refuses " + node + ": " + log_);
    }
    // The add call leaves the caller no reference of its own; this one is paired with the unref in
    // the destructor.
    libinput_device_ref(device_);
    const libinput_config_accel_profile wanted = profile == Profile::flat
                                                     ? LIBINPUT_CONFIG_ACCEL_PROFILE_FLAT
                                                     : LIBINPUT_CONFIG_ACCEL_PROFILE_ADAPTIVE;
    const bool set =
        libinput_device_config_accel_set_profile(device_, wanted) ==
            LIBINPUT_CONFIG_STATUS_SUCCESS &&
        libinput_device_config_accel_set_speed(device_, speed) == LIBINPUT_CONFIG_STATUS_SUCCESS;
    if (!set) {
        // Copied first, since releasing the device and context may log more through the handler.
        const std::string log = log_;
        libinput_device_unref(device_);
        libinput_unref(context_);
        throw std::runtime_error("linuxLibinputPeer: libinput refuses the acceleration of " + node +
                                 " (speed " + std::to_string(speed) + "): " + log);
    }
    // The device's arrival.
    libinput_dispatch(context_);
    while (libinput_event* event = libinput_get_event(context_)) libinput_event_destroy(event);
}

linuxLibinputPeer::~linuxLibinputPeer() {
    // The device goes first: the last unref of the context destroys its devices too.
    if (device_) libinput_device_unref(device_);
    if (context_) libinput_unref(context_);
}

// With 60 reports the batches cover 0–23, 24–47 and 48–59, and each is answered before the next is
// written.
std::vector<MotionOut> linuxLibinputPeer::feed(const std::vector<MouseReport>& reports) {
    std::vector<MotionOut> out(reports.size());
    const linuxTestbed& testbed = linuxTestbed::shared();
    for (std::size_t first = 0; first < reports.size(); first += kBatchReports) {
        const std::size_t end = std::min(reports.size(), first + kBatchReports);
        std::vector<linuxEvdevFrames::TimedFrame> frames;
        std::size_t moving = 0;
        for (std::size_t i = first; i < end; ++i) {
            const MouseReport& report = reports[i];
            // The frame is built from the buttons held before and after the report, hence the
            // update of buttons_ that follows.
            frames.push_back({static_cast<std::int64_t>(report.timeUs),
                              linuxEvdevFrames::report(report.dx, report.dy, buttons_,
                                                       report.buttons)});
            buttons_ = report.buttons;
            moving += report.dx != 0 || report.dy != 0;
        }
        testbed.write(node_, linuxEvdevFrames::bytes(frames));
        std::vector<std::pair<std::uint64_t, MotionOut>> motion;
        collect(motion, moving);
        // Each motion event carries its frame's time: it says which report it answers.
        std::size_t next = 0;
        for (std::size_t i = first; i < end; ++i) {
            // Must be the same condition that counted moving; otherwise next would run out of step
            // with the events.
            if (reports[i].dx == 0 && reports[i].dy == 0) continue;
            if (motion[next].first != reports[i].timeUs)
                throw std::runtime_error("linuxLibinputPeer: the motion event at " +
                                         std::to_string(motion[next].first) +
                                         " us does not answer the report at " +
                                         std::to_string(reports[i].timeUs) + " us of " + node_);
            out[i] = motion[next++].second;
        }
    }
    return out;
}

// Returns without polling when wanted is 0. The patience applies to each wait, not to the whole
// batch, and a failed poll throws just as a timeout does.
void linuxLibinputPeer::collect(std::vector<std::pair<std::uint64_t, MotionOut>>& motion,
                                std::size_t wanted) {
    pollfd watched = {libinput_get_fd(context_), POLLIN, 0};
    while (motion.size() < wanted) {
        if (poll(&watched, 1, kPatienceMs) <= 0)
            throw std::runtime_error("linuxLibinputPeer: libinput reported " +
                                     std::to_string(motion.size()) + " of " +
                                     std::to_string(wanted) + " motion events of " + node_ +
                                     " in time: " + log_);
        libinput_dispatch(context_);
        // Empties the queue even past wanted; button events are dropped here.
        while (libinput_event* event = libinput_get_event(context_)) {
            if (libinput_event_get_type(event) == LIBINPUT_EVENT_POINTER_MOTION) {
                libinput_event_pointer* pointer = libinput_event_get_pointer_event(event);
                MotionOut out;
                out.dx = libinput_event_pointer_get_dx(pointer);
                out.dy = libinput_event_pointer_get_dy(pointer);
                // The time is read before the destroy below, as pointer is a view of the same
                // event.
                motion.emplace_back(libinput_event_pointer_get_time_usec(pointer), out);
            }
            libinput_event_destroy(event);
        }
    }
}

}  // namespace test
}  // namespace travik
