/*
 * Creates, reads and closes the native display behind a Python object, and binds it as a Python
 * class. The properties that describe the display and set_debug_level reach it through display(),
 * which throws RuntimeError once close has begun, so none of them touches a deleted object. Each
 * open transfer function made with the display counts as a user in its lifetime, and close refuses
 * while that count is above zero.
 */
#include "travik/python/PythonDevicesPrivate.h"

namespace travik {
namespace detail {
namespace python {

PythonDisplayDevice::PythonDisplayDevice(const std::string& uri, bool strict) {
    translateFactoryErrors([&] {
        // A display may wait for its server (a Wayland compositor that does not answer, up to
        // its timeout): other Python threads run meanwhile.
        py::gil_scoped_release released;
        // A failure unwinds out of this lambda, which retakes the GIL, before
        // translateFactoryErrors catches it, so the Python exception is built with the GIL held.
        display_.reset(DisplayDevice::create(uri, uriCheck(strict)));
    });
}

// The reference holds only until close: a caller keeps the GIL while it uses it, or counts itself
// as a user, as PythonTransferFunction does.
DisplayDevice& PythonDisplayDevice::display() {
    lifetime_.requireOpen();
    return *display_;
}

void PythonDisplayDevice::close() {
    // With one transfer function open, beginClose throws before the reset and the display stays
    // usable; a second close gets false and does nothing.
    if (lifetime_.beginClose()) display_.reset();
}

void bindDisplayDevice(py::module_& module) {
    py::class_<PythonDisplayDevice>(module, "DisplayDevice")
        .def(py::init<const std::string&, bool>(), py::arg("uri") = "",
             py::arg("strict") = false)
        .def_property_readonly("resolution",
                               [](PythonDisplayDevice& self) {
                                   return self.display().getResolution(nullptr, nullptr, nullptr);
                               })
        .def_property_readonly("rate",
                               [](PythonDisplayDevice& self) {
                                   return self.display().getRefreshRate(nullptr);
                               })
        .def_property_readonly("bounds",
                               [](PythonDisplayDevice& self) {
                                   const DisplayDevice::Bounds b = self.display().getBounds(nullptr);
                                   return py::make_tuple(b.x, b.y, b.width, b.height);
                               })
        .def_property_readonly("size",
                               [](PythonDisplayDevice& self) {
                                   const DisplayDevice::Size s = self.display().getSize(nullptr);
                                   return py::make_tuple(s.width, s.height);
                               })
        .def_property_readonly("uri",
                               [](PythonDisplayDevice& self) {
                                   return self.display().getURI(false).asString();
                               })
        .def_property_readonly("expanded_uri",
                               [](PythonDisplayDevice& self) {
                                   return self.display().getURI(true).asString();
                               })
        .def_property_readonly("closed",
                               [](PythonDisplayDevice& self) { return self.lifetime().isClosed(); })
        .def("set_debug_level",
             [](PythonDisplayDevice& self, int level) { self.display().setDebugLevel(level); })
        .def("close", &PythonDisplayDevice::close);
}

}  // namespace python
}  // namespace detail
}  // namespace travik
