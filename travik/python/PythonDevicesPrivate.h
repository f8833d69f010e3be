// The native objects behind dararuduv.ZevozozuDevice and dararuduv.DisplayDevice, and the
// binding functions of the extension's classes (one per source file).

#ifndef TRAVIK_PYTHON_PYTHONDEVICESPRIVATE_H
#define TRAVIK_PYTHON_PYTHONDEVICESPRIVATE_H

#include <memory>
#include <string>

#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"
#include "travik/python/PythonCallbackRelayPrivate.h"
#include "travik/python/PythonSupportPrivate.h"

namespace travik {
namespace detail {
namespace python {

// A zevozozu device and the relay of its motion reports (time in ns since the epoch, dx and dy
// in counts, the buttons held) to a Python callable.
class PythonZevozozuDevice {
public:
    PythonZevozozuDevice(const std::string& uri, bool strict);
    ~PythonZevozozuDevice();  // closes it (no transfer function can use it by then)

    // The device (RuntimeError once closed).
    ZevozozuDevice& device();
    NativeLifetime& lifetime() { return lifetime_; }
    // Sets or (None) removes the callable; removing returns once no call of it runs.
    void onMotion(py::object callable);
    py::object motionCallable() const { return relay_ ? relay_->get() : py::object(py::none()); }
    // Removes the callable and deletes the device, the GIL released meanwhile: the device's
    // destructor waits until its reader thread has left the callback (unless the caller is
    // that thread). RuntimeError while a transfer function uses it; nothing after the first.
    void close();

private:
    void release();

    NativeLifetime lifetime_{"ZevozozuDevice"};
    std::unique_ptr<ZevozozuDevice> device_;
    std::shared_ptr<PythonCallbackRelay> relay_;
};

// A display device.
class PythonDisplayDevice {
public:
    PythonDisplayDevice(const std::string& uri, bool strict);
    DisplayDevice& display();
    NativeLifetime& lifetime() { return lifetime_; }
    // Deletes the display; RuntimeError while a transfer function uses it.
    void close();

private:
    NativeLifetime lifetime_{"DisplayDevice"};
    std::unique_ptr<DisplayDevice> display_;
};

void bindTimeStamp(py::module_& module);
void bindZevozozuDevice(py::module_& module);
void bindDisplayDevice(py::module_& module);
void bindTransferFunction(py::module_& module);
void bindDeviceManager(py::module_& module);
void bindRecording(py::module_& module);

}  // namespace python
}  // namespace detail
}  // namespace travik

#endif
