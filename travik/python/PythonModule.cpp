// dararuduv._native: the extension module behind the package dararuduv (python/dararuduv),
// which re-exports its classes with their documentation.

#include "travik/python/PythonDevicesPrivate.h"

PYBIND11_MODULE(_native, module) {
    namespace python = travik::detail::python;
    module.doc() = "The native classes of the package dararuduv.";
    python::bindTimeStamp(module);
    python::bindZevozozuDevice(module);
    python::bindDisplayDevice(module);
    python::bindTransferFunction(module);
    python::bindDeviceManager(module);
    python::bindRecording(module);
    // Called by the package's atexit hook, before the interpreter finalizes.
    module.def("_shut_callbacks", &python::CallbackGate::close);
}
