#include "travik/python/PythonCallbackRelayPrivate.h"

namespace travik {
namespace detail {
namespace python {

void PythonCallbackRelay::set(py::object callable) {
    if (!callable.is_none() && !PyCallable_Check(callable.ptr()))
        throw py::type_error(where_ + ": expected a callable or None, got " +
                             std::string(py::str(py::type::of(callable).attr("__name__"))));
    callable_ = std::move(callable);
    reported_ = false;
}

void PythonCallbackRelay::clear() {
    // The callable is dropped once the wait is over: a call still running holds its own
    // reference to it.
    callable_ = py::none();
    waitUntilIdle();
}

void PythonCallbackRelay::waitUntilIdle() {
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(callMutex_);
        if (!inCall_ || callThread_ == self) return;
    }
    py::gil_scoped_release released;
    std::unique_lock<std::mutex> lock(callMutex_);
    callEnded_.wait(lock, [&] { return !inCall_ || callThread_ == self; });
}

void PythonCallbackRelay::call(const py::tuple& arguments) {
    py::object callable = callable_;
    {
        std::lock_guard<std::mutex> lock(callMutex_);
        inCall_ = true;
        callThread_ = std::this_thread::get_id();
    }
    try {
        callable(*arguments);
    } catch (py::error_already_set& error) {
        // The same callable is set again and again only when it was replaced in between.
        if (!reported_ && callable.is(callable_)) {
            reported_ = true;
            error.discard_as_unraisable(py::str(where_ + " (printed once; later ones dropped)"));
        }
    }
    {
        std::lock_guard<std::mutex> lock(callMutex_);
        inCall_ = false;
    }
    callEnded_.notify_all();
}

}  // namespace python
}  // namespace detail
}  // namespace travik
