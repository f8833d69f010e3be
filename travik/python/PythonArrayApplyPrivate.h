// The arguments of TransferFunction.apply and apply_float, checked and converted, and the loops
// that run a function over whole arrays: one native call per element, in order, exactly as
// repeated scalar calls would make them (the function carries its remainders and its velocity
// estimate from element to element), with the GIL released.

#ifndef TRAVIK_PYTHON_PYTHONARRAYAPPLYPRIVATE_H
#define TRAVIK_PYTHON_PYTHONARRAYAPPLYPRIVATE_H

#include <pybind11/numpy.h>

#include <cstdint>
#include <string>
#include <vector>

#include "travik/foundation/TimeStamp.h"
#include "travik/functions/TransferFunction.h"
#include "travik/python/PythonSupportPrivate.h"

namespace travik {
namespace detail {
namespace python {

// Whether an argument of apply counts as an array: a numpy array, a list or a tuple.
bool isArrayArgument(const py::object& value);
// The name of value's type, for messages.
std::string typeName(const py::object& value);
// A scalar count (a Python or numpy integer in the range of int); TypeError or ValueError
// naming the argument otherwise.
int scalarCounts(const py::object& value, const char* argument);
// A scalar time in ns since the epoch (a Python or numpy integer).
TimeStamp::nanotime scalarTime(const py::object& value);

// dx, dy (counts) and the times (ns since the epoch) of an apply over arrays: int64, C order,
// one shape. A missing time is now for a single element (and refused for more).
struct ArrayApplyInput {
    py::array_t<std::int64_t> dx, dy, time;
    std::vector<py::ssize_t> shape;
    py::ssize_t count = 0;

    // Checks the arguments: TypeError for a non-integer dtype, ValueError for shapes that
    // differ, counts beyond the range of int and a missing time; each names the argument.
    static ArrayApplyInput read(const py::object& dx, const py::object& dy, const py::object& time);
};

// Whole pixels (applyi): a tuple of two int64 arrays of the input's shape.
py::object applyOverArrays(TransferFunction& function, const ArrayApplyInput& in);
// Fractional pixels (applyd): a tuple of two float64 arrays.
py::object applyFloatOverArrays(TransferFunction& function, const ArrayApplyInput& in);

}  // namespace python
}  // namespace detail
}  // namespace travik

#endif
