// linuxLibinputPeer: the real libinput (Debian's libinput10) as a reference for the libinput:
// function. It opens libinput's path backend on an emulated mouse node of the shared testbed,
// sets the acceleration profile and speed, writes frames with chosen kernel times into the
// node, and reads back the accelerated motion libinput reports for each.
//
// The node needs its udev database entry (linuxTestbed::enterInUdevDatabase, where MOUSE_DPI
// goes) and its identity (linuxUdevShim::identify) before a peer opens it; the executable must
// link the udev shim. One peer owns one libinput context with one device, so its filter
// starts fresh. Not thread-safe.

#ifndef DARARUDUV_TESTS_FUNCTIONS_LINUXLIBINPUTPEER_H
#define DARARUDUV_TESTS_FUNCTIONS_LINUXLIBINPUTPEER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct libinput;
struct libinput_device;

namespace travik {
namespace test {

// One mouse report: kernel time, motion in counts and the buttons held after it (1 left,
// 2 right, 4 middle).
struct MouseReport {
    std::uint64_t timeUs;
    int dx;
    int dy;
    int buttons;
};

// libinput's pointer motion of one report, in its logical pixels.
struct MotionOut {
    double dx = 0;
    double dy = 0;
};

class linuxLibinputPeer {
public:
    enum class Profile { adaptive, flat };

    // Opens node ("/dev/input/event5") with the profile and speed (−1 … 1) set. Throws
    // std::runtime_error naming the node and libinput's last message when libinput refuses
    // the device or a setting.
    linuxLibinputPeer(const std::string& node, Profile profile, double speed);
    ~linuxLibinputPeer();
    linuxLibinputPeer(const linuxLibinputPeer&) = delete;
    linuxLibinputPeer& operator=(const linuxLibinputPeer&) = delete;

    // Writes the reports into the node (in batches that fit the node's buffer) and returns
    // libinput's motion for each, in order: (0, 0) for a report without motion, which
    // libinput answers with no motion event. Throws std::runtime_error when libinput reports
    // fewer motion events than expected within a few seconds.
    std::vector<MotionOut> feed(const std::vector<MouseReport>& reports);

    // The messages libinput logged, one per line.
    const std::string& log() const { return log_; }

private:
    // Dispatches until libinput has reported wanted motion events, appending (time, motion).
    void collect(std::vector<std::pair<std::uint64_t, MotionOut>>& motion, std::size_t wanted);
    friend struct PeerLog;

    std::string node_;
    struct libinput* context_ = nullptr;
    struct libinput_device* device_ = nullptr;
    int buttons_ = 0;
    std::string log_;
};

}  // namespace test
}  // namespace travik

#endif
