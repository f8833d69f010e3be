// linuxReplayZevozozuDevice: the device of a "replay:FILE?keys" URI, which plays a recording
// (linuxRecordingPrivate.h) through its callback as the recorded device reported it. Internal
// to the library: programs make it through ZevozozuDevice::create.
//
// The recorded events go through the evdev decoder of the Linux reader (linuxEvdevDecoder), so
// buttons and motion come out exactly as they would have come live; each frame carries the time
// of the SYN_REPORT that ends it. After a SYN_DROPPED there is no device to ask for its buttons:
// the key events of the discarded span are applied. All five buttons are delivered (1 left,
// 2 right, 4 middle, 8 side, 16 extra).
//
// Keys:
// - "speed" (default 1): the recorded intervals are waited divided by speed; 0 delivers each
//   frame as soon as the callback returned from the previous one. The time stamps keep the
//   recorded intervals whatever the speed, so that a transfer function sees the velocities of
//   the recording.
// - "loop" (default false): after the last frame start again with the first, one median interval
//   later (time stamps go on growing); otherwise the device turns inactive after the last frame.
// - "times": "now" (default) shifts the recorded times so that the first frame is stamped with
//   the moment playback started; "original" stamps the first event's wall-clock time when the
//   recording's header comment gives it ("# dararuduv-first-event: ..."), else the file's
//   own times, counted from 0.
// - "cpi": counts per inch; default the header comment's "# dararuduv-cpi: N", else 400.
// - "hz": reports per second; default the header comment's "# dararuduv-rate-hz: N", else 10^6
//   divided by the median positive interval between frames (µs), else 125.
//
// Playback starts on its own thread when the first callback is registered and ends with the
// recording (or the device). The callback runs with the playback's lock held: a
// setZevozozuCallback or destructor on another thread waits for a callback in progress, so that
// on return the old callback runs nowhere and is never called again. A callback may destroy its
// own device (as a Java listener closing it does): playback then stops after the callback.

#ifndef TRAVIK_INPUT_LINUXREPLAYZEVOZOZUDEVICEPRIVATE_H
#define TRAVIK_INPUT_LINUXREPLAYZEVOZOZUDEVICEPRIVATE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "travik/foundation/URI.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/linuxRecordingPrivate.h"

namespace travik {
namespace detail {

struct linuxReplayFrame {
    std::int64_t timeUs;  // the recording's time of the frame's SYN_REPORT
    int dx;               // counts
    int dy;               // counts
    int buttons;          // bit set, as the callback's
};

class linuxReplayZevozozuDevice : public ZevozozuDevice {
public:
    // Reads and decodes the recording named by uri; throws std::runtime_error for an unreadable
    // or malformed file (naming it and the line) and for a key value out of range.
    explicit linuxReplayZevozozuDevice(const URI& uri);
    ~linuxReplayZevozozuDevice() override;

    // True until the last frame of a recording played without "loop" was delivered.
    bool isActive() const override;
    std::string getProduct() const override;
    // cpi; defaultValue (when given) receives the cpi the recording alone implies.
    double getResolution(double* defaultValue = nullptr) const override;
    // hz; defaultValue (when given) receives the recording's median rate.
    double getUpdateFrequency(double* defaultValue = nullptr) const override;
    // "replay:FILE" with the keys given, or every key when expanded.
    URI getURI(bool expanded = false, bool crossplatform = false) const override;
    void setZevozozuCallback(ZevozozuCallback callback, void* context) override;

    // The decoded frames, in order.
    const std::vector<linuxReplayFrame>& frames() const;

private:
    struct Playback;  // what the playback thread shares with the device (the .cpp file)

    std::shared_ptr<Playback> playback;
    std::string file;
    std::string product;
    std::string givenQuery;  // the keys as given, for getURI
    double cpi;
    double recordedCpi;  // the header's cpi, else 400
    double hz;
    double recordedHz;  // the header comment's rate, else the median rate, else 125
};

// Decodes recorded events into frames with the Linux reader's evdev decoder.
std::vector<linuxReplayFrame> decodeRecordedEvents(const std::vector<linuxRecordedEvent>& events);

}  // namespace detail
}  // namespace travik

#endif
