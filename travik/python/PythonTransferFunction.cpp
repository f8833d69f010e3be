/*
 * Runs a native transfer function over motion given by Python, as integers or arrays, and keeps
 * the device and display open while it exists. apply sorts its arguments into a scalar and an
 * array path; both take applyMutex_ through Locked before they touch function_. Scalar calls check
 * again under the lock that the object is open, while array calls are counted in the lifetime.
 * Closing marks the lifetime, waits for the counted calls, then for the lock, and only then
 * deletes the function.
 */
#include "travik/python/PythonTransferFunctionPrivate.h"

#include "travik/python/PythonArrayApplyPrivate.h"

namespace travik {
namespace detail {
namespace python {

// Tries the mutex first, so an uncontended call keeps the GIL and no other Python thread runs
// between the caller's check and the lock.
class PythonTransferFunction::Locked {
public:
    explicit Locked(PythonTransferFunction& owner) : lock_(owner.applyMutex_, std::try_to_lock) {
        if (!lock_) {
            py::gil_scoped_release released;
            // The GIL is retaken at the end of this block with the mutex held. That cannot
            // deadlock as long as nobody waits for the mutex while holding the GIL.
            lock_.lock();
        }
    }

private:
    std::unique_lock<std::mutex> lock_;
};

PythonTransferFunction::PythonTransferFunction(const std::string& uri, py::object input,
                                               py::object output, bool strict)
    : input_(input), output_(output) {
    if (!py::isinstance<PythonZevozozuDevice>(input))
        throw py::type_error("TransferFunction: device must be a ZevozozuDevice, not " +
                             typeName(input));
    if (!py::isinstance<PythonDisplayDevice>(output))
        throw py::type_error("TransferFunction: display must be a DisplayDevice, not " +
                             typeName(output));
    // These plain pointers stay valid because input_ and output_ hold the Python objects that own
    // them.
    inputDevice_ = &input.cast<PythonZevozozuDevice&>();
    outputDisplay_ = &output.cast<PythonDisplayDevice&>();
    ZevozozuDevice* device = &inputDevice_->device();
    DisplayDevice* display = &outputDisplay_->display();
    translateFactoryErrors([&] {
        // The GIL stays held here, unlike in the device constructors, so no other Python thread
        // can close either object between the checks above and addUser below.
        function_.reset(TransferFunction::create(uri, device, display, uriCheck(strict)));
    });
    // Counted only once create has succeeded: a constructor that throws runs no destructor, so an
    // earlier count would never be taken back and the device could not be closed.
    inputDevice_->lifetime().addUser();
    outputDisplay_->lifetime().addUser();
}

PythonTransferFunction::~PythonTransferFunction() {
    // The body runs before input_ and output_ are destroyed, so release() can still reach both
    // lifetimes.
    if (lifetime_.beginClose()) release();
}

void PythonTransferFunction::close() {
    if (lifetime_.beginClose()) release();
}

void PythonTransferFunction::release() {
    // No new array call can start during this wait: closed_ is set, and Call's constructor throws
    // on it.
    lifetime_.waitForCalls();
    {
        Locked locked(*this);  // a scalar apply on another thread (it counts no call)
        function_.reset();
    }
    // Dropped last: until the function is gone, a close of the device or display from another
    // thread still gets RuntimeError.
    inputDevice_->lifetime().removeUser();
    outputDisplay_->lifetime().removeUser();
}

void PythonTransferFunction::clearState() {
    lifetime_.requireOpen();
    Locked locked(*this);
    // Again under the lock: close() on another thread may have taken it first.
    lifetime_.requireOpen();
    function_->clearState();
}

std::string PythonTransferFunction::uri(bool expanded) {
    lifetime_.requireOpen();
    Locked locked(*this);
    // If close() won the lock, function_ is null by now.
    lifetime_.requireOpen();
    return function_->getURI(expanded).asString();
}

py::object PythonTransferFunction::apply(const py::object& dx, const py::object& dy,
                                         const py::object& time, bool fractional) {
    lifetime_.requireOpen();
    const bool dxArray = isArrayArgument(dx), dyArray = isArrayArgument(dy);
    if (dxArray != dyArray)
        throw py::type_error("TransferFunction.apply: dx and dy must both be integers or both "
                             "arrays, not " +
                             typeName(dx) + " and " + typeName(dy));
    return dxArray ? applyArrays(dx, dy, time, fractional) : applyScalars(dx, dy, time, fractional);
}

py::object PythonTransferFunction::applyScalars(const py::object& dx, const py::object& dy,
                                                const py::object& time, bool fractional) {
    // Converted before the lock: an __index__ that called this function again would otherwise wait
    // for a mutex its own thread holds.
    const int dxCounts = scalarCounts(dx, "dx");
    const int dyCounts = scalarCounts(dy, "dy");
    // The current time is read before the lock, so waiting for another apply does not shift it.
    const TimeStamp::nanotime when = time.is_none() ? TimeStamp::now() : scalarTime(time);
    Locked locked(*this);
    // Again under the lock: converting the arguments may have run Python code that closed the
    // function (an __index__ method), and close() on another thread may have taken the lock
    // first.
    lifetime_.requireOpen();
    if (fractional) {
        double x = 0, y = 0;
        function_->applyd(dxCounts, dyCounts, &x, &y, when);
        return py::make_tuple(x, y);
    }
    int x = 0, y = 0;
    function_->applyi(dxCounts, dyCounts, &x, &y, when);
    return py::make_tuple(x, y);
}

py::object PythonTransferFunction::applyArrays(const py::object& dx, const py::object& dy,
                                               const py::object& time, bool fractional) {
    ArrayApplyInput in = ArrayApplyInput::read(dx, dy, time);
    // Counted before the wait for the lock, so release() cannot delete function_ meanwhile and no
    // second requireOpen is needed. Being declared before locked, it is destroyed after it: the
    // mutex is free when the count drops.
    NativeLifetime::Call call(lifetime_);
    Locked locked(*this);
    return fractional ? applyFloatOverArrays(*function_, in) : applyOverArrays(*function_, in);
}

void bindTransferFunction(py::module_& module) {
    py::class_<PythonTransferFunction>(module, "TransferFunction")
        .def(py::init<const std::string&, py::object, py::object, bool>(), py::arg("uri"),
             py::arg("device"), py::arg("display"), py::arg("strict") = false)
        .def(
            "apply",
            [](PythonTransferFunction& self, const py::object& dx, const py::object& dy,
               const py::object& time) { return self.apply(dx, dy, time, false); },
            py::arg("dx"), py::arg("dy"), py::arg("time") = py::none())
        .def(
            "apply_float",
            [](PythonTransferFunction& self, const py::object& dx, const py::object& dy,
               const py::object& time) { return self.apply(dx, dy, time, true); },
            py::arg("dx"), py::arg("dy"), py::arg("time") = py::none())
        .def("clear_state", &PythonTransferFunction::clearState)
        .def_property_readonly("uri", [](PythonTransferFunction& self) { return self.uri(false); })
        .def_property_readonly("expanded_uri",
                               [](PythonTransferFunction& self) { return self.uri(true); })
        .def_property_readonly("device", &PythonTransferFunction::input)
        .def_property_readonly("display", &PythonTransferFunction::output)
        .def_property_readonly("closed",
                               [](PythonTransferFunction& self) { return self.lifetime().isClosed(); })
        .def("close", &PythonTransferFunction::close);
}

}  // namespace python
}  // namespace detail
}  // namespace travik
