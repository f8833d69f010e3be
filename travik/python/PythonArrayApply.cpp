/*
 * Turns Python arguments into checked int64 arrays and runs a transfer function over them.
 * ArrayApplyInput::read converts and validates while the GIL is held. applyOverArrays and
 * applyFloatOverArrays then hand its result to the shared loop in applyOver, which narrows and
 * indexes without checks because read has settled shapes and ranges. The scalar helpers hold
 * single values to similar integer and range rules.
 */
#include "travik/python/PythonArrayApplyPrivate.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace travik {
namespace detail {
namespace python {

namespace {

using Int64Array = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;

// Writes a shape the way Python prints a tuple: (3,) for one dimension, (2, 3) for two, () for
// none.
std::string shapeText(const py::array& array) {
    std::string text;
    for (py::ssize_t i = 0; i < array.ndim(); ++i)
        text += (i ? ", " : "") + std::to_string(array.shape(i));
    return "(" + text + (array.ndim() == 1 ? ",)" : ")");
}

// Python's bool is a subclass of int and would pass PyIndex_Check, so it is excluded first.
bool isInteger(const py::object& value) {
    return !py::isinstance<py::bool_>(value) && PyIndex_Check(value.ptr());
}

// The argument as an int64 array in C order (a copy only when it is not one already).
Int64Array integerArray(const py::object& value, const char* argument) {
    py::array array = py::module_::import("numpy").attr("asarray")(value);
    const char kind = array.dtype().kind();
    // The source dtype is tested because the forcecast conversion at the end would silently
    // truncate floats. Booleans (kind 'b') are refused too, and so is an empty list, which numpy
    // makes a float64 array.
    if (kind != 'i' && kind != 'u')
        throw py::type_error(std::string(argument) + ": expected integers, got an array of " +
                             std::string(py::str(array.dtype())));
    // Unsigned 64-bit values above the int64 range would wrap into negative ones.
    if (kind == 'u' && array.dtype().itemsize() >= 8 && array.size() > 0 &&
        py::int_(array.attr("max")()).cast<unsigned long long>() >
            static_cast<unsigned long long>(INT64_MAX))
        throw py::value_error(std::string(argument) + ": " +
                              std::string(py::str(array.attr("max")())) +
                              " is beyond the range of int64");
    return Int64Array::ensure(array);
}

// Sizes alone do not suffice: (2, 3) and (3, 2) both hold 6 elements but differ. Extents are
// compared only once the dimension counts match, which keeps shape(i) within both arrays.
void requireShape(const py::array& array, const py::array& reference, const char* argument) {
    bool same = array.ndim() == reference.ndim();
    for (py::ssize_t i = 0; same && i < array.ndim(); ++i) same = array.shape(i) == reference.shape(i);
    if (!same)
        throw py::value_error(std::string(argument) + ": shape " + shapeText(array) +
                              " differs from dx's " + shapeText(reference));
}

void requireIntRange(const Int64Array& array, const char* argument) {
    // A pass without an early exit (the compiler vectorises it) finds whether anything is out
    // of range; only then a second one finds the first such element for the message.
    const std::int64_t* values = array.data();
    const py::ssize_t count = array.size();
    // Zero lies within int, so starting from it cannot change the verdict, and an empty array
    // passes.
    std::int64_t lowest = 0, highest = 0;
    for (py::ssize_t i = 0; i < count; ++i) {
        lowest = std::min(lowest, values[i]);
        highest = std::max(highest, values[i]);
    }
    if (lowest >= INT_MIN && highest <= INT_MAX) return;
    // The index in the message is the flat one in C order: in a (2, 3) array the element at row 1,
    // column 0 is reported as [3].
    for (py::ssize_t i = 0; i < count; ++i) {
        if (values[i] < INT_MIN || values[i] > INT_MAX)
            throw py::value_error(std::string(argument) + "[" + std::to_string(i) + "]: " +
                                  std::to_string(values[i]) + " counts is beyond the range of int");
    }
}

template <typename Pixel, typename Apply>
py::object applyOver(const ArrayApplyInput& in, Apply&& apply) {
    py::array_t<Pixel> xs(in.shape), ys(in.shape);
    // The raw pointers are taken while the GIL is still held; the loop then touches no Python
    // object. All five arrays share one shape in C order, so a single flat index addresses
    // matching elements.
    const std::int64_t* dx = in.dx.data();
    const std::int64_t* dy = in.dy.data();
    const std::int64_t* time = in.time.data();
    Pixel* x = xs.mutable_data();
    Pixel* y = ys.mutable_data();
    {
        // Scoped so that the GIL is held again before make_tuple, and also when apply throws.
        py::gil_scoped_release released;
        for (py::ssize_t i = 0; i < in.count; ++i)
            apply(static_cast<int>(dx[i]), static_cast<int>(dy[i]), time[i], &x[i], &y[i]);
    }
    return py::make_tuple(xs, ys);
}

}  // namespace

// A numpy scalar such as numpy.int64(3) is not an array here, while a zero-dimensional numpy array
// is.
bool isArrayArgument(const py::object& value) {
    return py::isinstance<py::array>(value) || py::isinstance<py::list>(value) ||
           py::isinstance<py::tuple>(value);
}

std::string typeName(const py::object& value) {
    return py::str(py::type::of(value).attr("__name__"));
}

// The integer as a long long; ValueError beyond 64 bits (pybind11's cast says only that it
// cannot cast).
long long longLong(const py::object& value, const char* argument, const char* unit) {
    int overflow = 0;
    const py::int_ integer(value);
    const long long result = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
    if (overflow != 0)
        throw py::value_error(std::string(argument) + ": " + py::str(static_cast<py::handle>(integer)).cast<std::string>() + " " +
                              unit + " is beyond 64 bits");
    // -1 is both a valid result and the error mark, so only a pending Python exception tells them
    // apart. Overflow also returns -1 but sets no exception, hence its separate test first.
    if (result == -1 && PyErr_Occurred()) throw py::error_already_set();
    return result;
}

int scalarCounts(const py::object& value, const char* argument) {
    if (!isInteger(value))
        throw py::type_error(std::string(argument) + ": expected an integer count, got " +
                             typeName(value));
    const long long counts = longLong(value, argument, "counts");
    // 3000000000 fits a long long but exceeds INT_MAX (2147483647) and is refused here; 2**64 has
    // already failed in longLong.
    if (counts < INT_MIN || counts > INT_MAX)
        throw py::value_error(std::string(argument) + ": " + std::to_string(counts) +
                              " counts is beyond the range of int");
    return static_cast<int>(counts);
}

TimeStamp::nanotime scalarTime(const py::object& value) {
    if (!isInteger(value))
        throw py::type_error("time: expected integer nanoseconds since the epoch, got " +
                             typeName(value));
    return longLong(value, "time", "nanoseconds");
}

ArrayApplyInput ArrayApplyInput::read(const py::object& dx, const py::object& dy,
                                      const py::object& time) {
    ArrayApplyInput in;
    in.dx = integerArray(dx, "dx");
    in.dy = integerArray(dy, "dy");
    // dx is the reference shape for dy and time. Both conversions come first, so a wrong dtype is
    // reported before a shape mismatch.
    requireShape(in.dy, in.dx, "dy");
    requireIntRange(in.dx, "dx");
    requireIntRange(in.dy, "dy");
    in.count = in.dx.size();
    // Kept for the result arrays. A zero-dimensional input gives an empty shape but a count of 1,
    // so it still gets one call.
    in.shape.assign(in.dx.shape(), in.dx.shape() + in.dx.ndim());
    if (time.is_none()) {
        if (in.count > 1)
            throw py::value_error("time: needed for arrays of more than one element (" +
                                  std::to_string(in.count) + " here)");
        // With no elements this stays an empty array and the clock is not read.
        in.time = Int64Array(in.shape);
        if (in.count == 1) in.time.mutable_data()[0] = TimeStamp::now();
    } else {
        // asarray would accept a bare integer as a zero-dimensional array, so the type is checked
        // before converting.
        if (!isArrayArgument(time))
            throw py::type_error("time: expected an array like dx, got " + typeName(time));
        in.time = integerArray(time, "time");
        requireShape(in.time, in.dx, "time");
    }
    return in;
}

py::object applyOverArrays(TransferFunction& function, const ArrayApplyInput& in) {
    return applyOver<std::int64_t>(in, [&](int dx, int dy, TimeStamp::nanotime time,
                                           std::int64_t* x, std::int64_t* y) {
        // applyi writes through int pointers while the result arrays hold int64, so the values
        // pass through these locals and are widened.
        int wholeX = 0, wholeY = 0;
        function.applyi(dx, dy, &wholeX, &wholeY, time);
        *x = wholeX;
        *y = wholeY;
    });
}

// Here the result elements already have the type applyd writes, so it fills the arrays directly.
py::object applyFloatOverArrays(TransferFunction& function, const ArrayApplyInput& in) {
    return applyOver<double>(in, [&](int dx, int dy, TimeStamp::nanotime time, double* x,
                                     double* y) { function.applyd(dx, dy, x, y, time); });
}

}  // namespace python
}  // namespace detail
}  // namespace travik
