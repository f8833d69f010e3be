#include "travik/foundation/TimeStamp.h"
#include "travik/python/PythonDevicesPrivate.h"

namespace travik {
namespace detail {
namespace python {

void bindTimeStamp(py::module_& module) {
    // A namespace of helpers, as TimeStamp is in C++: times are int nanoseconds since the epoch.
    py::class_<TimeStamp> type(module, "TimeStamp");
    type.attr("UNDEFINED") = TimeStamp::undef;
    type.attr("ONE_MILLISECOND") = TimeStamp::one_millisecond;
    type.attr("ONE_SECOND") = TimeStamp::one_second;
    type.def_static("now", &TimeStamp::now)
        .def_static("to_string", &TimeStamp::int2string, py::arg("time"))
        .def_static(
            "from_string",
            [](const std::string& text) {
                const TimeStamp::nanotime time = TimeStamp::string2int(text);
                if (time == TimeStamp::undef)
                    throw py::value_error("TimeStamp.from_string: \"" + text +
                                          "\" is not a time stamp");
                return time;
            },
            py::arg("text"))
        .def_static("local_utc_offset", &TimeStamp::getLocalUTCOffset);
}

}  // namespace python
}  // namespace detail
}  // namespace travik
