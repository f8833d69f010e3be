// The platform hooks of the input folder: how the shared code reaches the platform's parts
// without naming a platform. travik/input/CMakeLists.txt picks the files that implement them by
// name:
// - createPlatformDevice: linuxZevozozuDevice.cpp (every build);
// - createReplayDevice: linuxReplayZevozozuDevice.cpp (every build);
// - createPlatformManager: linuxZevozozuDeviceManager.cpp (every build);
// - releaseTouchpadGrab: xorgInputDeviceProperties.cpp in builds with X11, otherwise the
//   stand-in noXInputDeviceProperties.cpp.
#ifndef TRAVIK_INPUT_PLATFORMINPUTPRIVATE_H
#define TRAVIK_INPUT_PLATFORMINPUTPRIVATE_H

namespace travik {

class SystemZevozozuDevice;
class URI;
class ZevozozuDevice;
class ZevozozuDeviceManager;

namespace detail {

// The platform's system device for an "any" or "input" URI (on Linux a linuxZevozozuDevice),
// owned by the caller; what ZevozozuDevice::create makes for these schemes. Constructor errors
// propagate.
SystemZevozozuDevice* createPlatformDevice(const URI& uri);

// The device of a "replay" URI, which plays a recording file through its callback (on Linux a
// linuxReplayZevozozuDevice), owned by the caller. Unreadable or malformed files and keys out of
// range throw std::runtime_error.
ZevozozuDevice* createReplayDevice(const URI& uri);

// The platform's device manager, made once by ZevozozuDeviceManager::get() (which owns it for
// the life of the process). Construction errors propagate.
ZevozozuDeviceManager* createPlatformManager();

// Makes the display server's touchpad driver release its grab of the PS/2 touchpad's kernel
// event device, so that the Linux reader sees its motion: enableSynapticsTouchpad() with X11,
// nothing without it. Never throws. Called by the Linux manager's constructor.
void releaseTouchpadGrab();

}  // namespace detail
}  // namespace travik

#endif
