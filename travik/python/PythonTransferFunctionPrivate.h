// The native object behind dararuduv.TransferFunction: a transfer function, the Python device
// and display it was made with (held, so that they outlive it whatever order Python drops them
// in, and counted as their users, so that neither closes under it), and a lock that lets one
// apply run at a time, on any thread.

#ifndef TRAVIK_PYTHON_PYTHONTRANSFERFUNCTIONPRIVATE_H
#define TRAVIK_PYTHON_PYTHONTRANSFERFUNCTIONPRIVATE_H

#include <memory>
#include <mutex>
#include <string>

#include "travik/functions/TransferFunction.h"
#include "travik/python/PythonDevicesPrivate.h"

namespace travik {
namespace detail {
namespace python {

class PythonTransferFunction {
public:
    PythonTransferFunction(const std::string& uri, py::object input, py::object output,
                           bool strict);
    ~PythonTransferFunction();

    // apply (whole pixels, applyi) and apply_float (applyd) of scalars or arrays; see the
    // package's stubs for the rules.
    py::object apply(const py::object& dx, const py::object& dy, const py::object& time,
                     bool fractional);
    void clearState();
    std::string uri(bool expanded);
    NativeLifetime& lifetime() { return lifetime_; }
    py::object input() const { return input_; }
    py::object output() const { return output_; }
    // Waits for an apply on another thread, deletes the function and lets go of the device
    // and the display.
    void close();

private:
    // The function, locked for one caller (the GIL released while it waits for the lock).
    class Locked;

    py::object applyScalars(const py::object& dx, const py::object& dy, const py::object& time,
                            bool fractional);
    py::object applyArrays(const py::object& dx, const py::object& dy, const py::object& time,
                           bool fractional);
    void release();

    NativeLifetime lifetime_{"TransferFunction"};
    std::unique_ptr<TransferFunction> function_;
    py::object input_, output_;  // the Python ZevozozuDevice and DisplayDevice
    PythonZevozozuDevice* inputDevice_;
    PythonDisplayDevice* outputDisplay_;
    std::mutex applyMutex_;  // held through each apply, taken without the GIL
};

}  // namespace python
}  // namespace detail
}  // namespace travik

#endif
