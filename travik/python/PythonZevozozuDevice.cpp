/*
 * Opens a zevozozu device for Python and passes its motion reports to a Python callable. The
 * constructor registers motionReport once, with the relay as its context; on_motion later changes
 * only what the relay holds. Properties that read the device go through device(), which throws
 * RuntimeError after close. close() and the destructor share release(), which empties the relay,
 * deletes the device and drops the relay, in that order.
 */
#include "travik/python/PythonDevicesPrivate.h"

namespace travik {
namespace detail {
namespace python {

namespace {

// A report may arrive on a library thread without the GIL, which making a tuple needs, so the
// tuple is built by a lambda that deliver can call when it is ready.
void motionReport(void* context, TimeStamp::nanotime time, int dx, int dy, int buttons) {
    PythonCallbackRelay::deliver(context, [&] { return py::make_tuple(time, dx, dy, buttons); });
}

}  // namespace

// The device gets the relay as a raw pointer, so the relay is made before it and must outlive it.
PythonZevozozuDevice::PythonZevozozuDevice(const std::string& uri, bool strict)
    : relay_(std::make_shared<PythonCallbackRelay>("dararuduv.ZevozozuDevice motion callback")) {
    translateFactoryErrors([&] {
        // A system device may wait for the manager's lock: not with the GIL held.
        py::gil_scoped_release released;
        device_.reset(ZevozozuDevice::create(uri, uriCheck(strict)));
    });
    // Registered once: the callable changes behind the relay.
    device_->setZevozozuCallback(motionReport, relay_.get());
}

PythonZevozozuDevice::~PythonZevozozuDevice() {
    if (!lifetime_.isClosed()) {
        // Cannot throw here, which in a destructor would end the process: an open transfer
        // function holds the Python object, so none is counted by now.
        lifetime_.beginClose();
        release();
    }
}

ZevozozuDevice& PythonZevozozuDevice::device() {
    lifetime_.requireOpen();
    return *device_;
}

void PythonZevozozuDevice::onMotion(py::object callable) {
    // Needed before either branch, as release() leaves relay_ null.
    lifetime_.requireOpen();
    if (callable.is_none()) relay_->clear();
    else relay_->set(std::move(callable));
}

void PythonZevozozuDevice::close() {
    if (lifetime_.beginClose()) release();
}

void PythonZevozozuDevice::release() {
    relay_->set(py::none());
    // While the GIL is released below, other Python threads may call in; closed_ is already set,
    // so device() throws before it would dereference the emptied device_.
    std::unique_ptr<ZevozozuDevice> released = std::move(device_);
    {
        py::gil_scoped_release unlocked;
        // With the GIL held this could deadlock: the destructor waits for a reader thread that may
        // itself be waiting for the GIL.
        released.reset();
    }
    relay_.reset();  // a callback that closed its own device still holds it
}

void bindZevozozuDevice(py::module_& module) {
    py::class_<PythonZevozozuDevice>(module, "ZevozozuDevice")
        .def(py::init<const std::string&, bool>(), py::arg("uri") = "",
             py::arg("strict") = false)
        .def_property_readonly("resolution",
                               [](PythonZevozozuDevice& self) {
                                   return self.device().getResolution(nullptr);
                               })
        .def_property_readonly("rate",
                               [](PythonZevozozuDevice& self) {
                                   return self.device().getUpdateFrequency(nullptr);
                               })
        .def_property_readonly("uri",
                               [](PythonZevozozuDevice& self) {
                                   return self.device().getURI(false, false).asString();
                               })
        .def_property_readonly("expanded_uri",
                               [](PythonZevozozuDevice& self) {
                                   return self.device().getURI(true, false).asString();
                               })
        .def_property_readonly("active",
                               [](PythonZevozozuDevice& self) { return self.device().isActive(); })
        .def_property_readonly("vendor_id",
                               [](PythonZevozozuDevice& self) { return self.device().getVendorID(); })
        .def_property_readonly("product_id",
                               [](PythonZevozozuDevice& self) { return self.device().getProductID(); })
        .def_property_readonly("vendor",
                               [](PythonZevozozuDevice& self) { return self.device().getVendor(); })
        .def_property_readonly("product",
                               [](PythonZevozozuDevice& self) { return self.device().getProduct(); })
        .def_property_readonly("closed",
                               [](PythonZevozozuDevice& self) { return self.lifetime().isClosed(); })
        .def("set_debug_level",
             [](PythonZevozozuDevice& self, int level) { self.device().setDebugLevel(level); })
        .def("on_motion", &PythonZevozozuDevice::onMotion, py::arg("callback"))
        .def_property_readonly("motion_callback", &PythonZevozozuDevice::motionCallable)
        .def("close", &PythonZevozozuDevice::close)
        .def_static(
            "idle",
            [](int milliseconds) {
                // Motion callables need the GIL to run: an idle(1000) that kept it would hold back
                // their reports for as long as it lasts.
                py::gil_scoped_release released;
                ZevozozuDevice::idle(milliseconds);
            },
            py::arg("milliseconds"));
}

}  // namespace python
}  // namespace detail
}  // namespace travik
