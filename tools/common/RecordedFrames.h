// RecordedFrames: every frame of a recording, as the library's replay: device delivers it.
//
// The offline tools (dararuduv-replay, dararuduv-plot --input) read a recording through the
// device 'replay:FILE?speed=0&times=original', so that their frames, buttons and time stamps
// are exactly those a program gets live from that device: played as fast as the callback
// returns, with the recorded times (the recording's first-event time when its header comment
// gives it, else the file's times counted from 0).
//
// Used by the main thread of a tool only.

#ifndef TRAVIK_TOOLS_RECORDEDFRAMES_H
#define TRAVIK_TOOLS_RECORDEDFRAMES_H

#include <mutex>
#include <string>
#include <vector>

#include "travik/travik.h"

namespace travik {

class RecordedFrames {
public:
    struct Frame {
        TimeStamp::nanotime time;
        int dx, dy;   // counts
        int buttons;  // the device callback's button bits
    };

    // The device URI for the recording at path; cpiText, when not empty, is the device's
    // resolution (counts per inch) instead of the recording's own or the default.
    static std::string deviceURI(const std::string& path, const std::string& cpiText);

    // Plays device (a replay: device from deviceURI) to its end: collects its frames in its
    // callback until it turns inactive, then unsets the callback.
    explicit RecordedFrames(ZevozozuDevice& device);

    const std::vector<Frame>& frames() const { return collected; }

private:
    static void callback(void* context, TimeStamp::nanotime time, int dx, int dy, int buttons);

    std::mutex lock;  // the device's thread appends, guards collected while it plays
    std::vector<Frame> collected;
};

}  // namespace travik

#endif
