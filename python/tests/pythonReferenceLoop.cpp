// _dararuduv_reference: a plain C++ loop of applyi / applyd calls over counts, on objects of its
// own made by the library's factories. The tests compare TransferFunction.apply with it (same
// URIs, same counts, same times: the same pixels), and the benchmark times it beside apply.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "travik/travik.h"

namespace py = pybind11;

namespace {

using Int64Array = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;

// The pixels of the loop (whole or fractional) and the nanoseconds the loop alone took.
py::tuple loop(const std::string& functionURI, const std::string& deviceURI,
               const std::string& displayURI, const Int64Array& dx, const Int64Array& dy,
               const Int64Array& time, bool fractional) {
    if (dx.size() != dy.size() || dx.size() != time.size())
        throw py::value_error("reference loop: dx, dy and time differ in length");
    std::unique_ptr<travik::ZevozozuDevice> device(travik::ZevozozuDevice::create(deviceURI));
    std::unique_ptr<travik::DisplayDevice> display(travik::DisplayDevice::create(displayURI));
    std::unique_ptr<travik::TransferFunction> function(
        travik::TransferFunction::create(functionURI, device.get(), display.get()));
    const py::ssize_t count = dx.size();
    py::array_t<double> xs(count), ys(count);
    const std::int64_t* x = dx.data();
    const std::int64_t* y = dy.data();
    const std::int64_t* t = time.data();
    double* outX = xs.mutable_data();
    double* outY = ys.mutable_data();
    const auto start = std::chrono::steady_clock::now();
    if (fractional) {
        for (py::ssize_t i = 0; i < count; ++i)
            function->applyd(static_cast<int>(x[i]), static_cast<int>(y[i]), &outX[i], &outY[i], t[i]);
    } else {
        for (py::ssize_t i = 0; i < count; ++i) {
            int wholeX = 0, wholeY = 0;
            function->applyi(static_cast<int>(x[i]), static_cast<int>(y[i]), &wholeX, &wholeY, t[i]);
            outX[i] = wholeX;
            outY[i] = wholeY;
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return py::make_tuple(xs, ys, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

}  // namespace

PYBIND11_MODULE(_dararuduv_reference, module) {
    module.def("loop", &loop, py::arg("function"), py::arg("device"), py::arg("display"),
               py::arg("dx"), py::arg("dy"), py::arg("time"), py::arg("fractional") = false);
    // The function schemes as the factory lists them: name, the names its opaque part may
    // hold, and what making one needs besides the library ("", "X11", ...).
    module.def("function_schemes", [] {
        py::list schemes;
        for (const travik::SchemeInfo& scheme : travik::functionSchemes())
            schemes.append(py::make_tuple(scheme.name, py::cast(scheme.names), scheme.needs));
        return schemes;
    });
}
