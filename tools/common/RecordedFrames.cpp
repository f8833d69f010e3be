/*
 * Builds the URI of a replay at full speed and collects what that device delivers: the constructor
 * blocks, polling the device, while the device's own thread appends the frames through the
 * callback.
 */
#include "RecordedFrames.h"

namespace travik {

std::string RecordedFrames::deviceURI(const std::string& path, const std::string& cpiText) {
    std::string uri = "replay:" + path + "?speed=0&times=original";
    if (!cpiText.empty()) uri += "&cpi=" + cpiText;
    return uri;
}

RecordedFrames::RecordedFrames(ZevozozuDevice& device) {
    // The device plays on its own thread and turns inactive after its last frame.
    device.setZevozozuCallback(&RecordedFrames::callback, this);
    while (device.isActive()) ZevozozuDevice::idle(1);
    // The callback's context is this object, so the device must not keep it beyond the
    // constructor.
    device.setZevozozuCallback(nullptr, nullptr);
}

void RecordedFrames::callback(void* context, TimeStamp::nanotime time, int dx, int dy,
                              int buttons) {
    RecordedFrames* self = static_cast<RecordedFrames*>(context);
    std::lock_guard<std::mutex> guard(self->lock);
    self->collected.push_back({time, dx, dy, buttons});
}

}  // namespace travik
