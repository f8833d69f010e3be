// PythonCallbackRelay: the bridge from one of the library's callbacks (a device's motion
// reports, the manager's notices) to a Python callable. The library is given the relay's
// address once; the callable behind it changes with the GIL held, and clear() returns only when
// the callable it replaced runs on no other thread.
//
// A call runs on the library's thread with the GIL held. An exception raised by the callable is
// printed once (through sys.unraisablehook) for each callable set, the others are dropped, and
// delivery goes on. The callable may close what it listens to, on its own thread: the relay is
// owned through shared pointers and the running call holds one.

#ifndef TRAVIK_PYTHON_PYTHONCALLBACKRELAYPRIVATE_H
#define TRAVIK_PYTHON_PYTHONCALLBACKRELAYPRIVATE_H

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "travik/python/PythonSupportPrivate.h"

namespace travik {
namespace detail {
namespace python {

class PythonCallbackRelay : public std::enable_shared_from_this<PythonCallbackRelay> {
public:
    // where: what the printed exception says it was raised in.
    explicit PythonCallbackRelay(std::string where) : where_(std::move(where)) {}

    // Sets the callable (None: no calls). Replacing one callable with another does not wait.
    void set(py::object callable);
    py::object get() const { return callable_; }
    // Sets None and returns once the callable it replaced runs on no other thread (the GIL
    // released while it waits; a callable that clears its own relay does not wait for itself).
    void clear();

    // On a library thread, without the GIL: passes the gate, takes the GIL and calls the
    // callable with the arguments that makeArguments builds (with the GIL held).
    template <typename MakeArguments>
    static void deliver(void* relay, MakeArguments&& makeArguments);

private:
    void call(const py::tuple& arguments);
    void waitUntilIdle();

    std::string where_;
    py::object callable_ = py::none();
    bool reported_ = false;  // whether an exception of this callable was printed
    // The call in progress and its thread; guarded by callMutex_, since clear() waits for the
    // end of a call without the GIL.
    bool inCall_ = false;
    std::thread::id callThread_;
    std::mutex callMutex_;
    std::condition_variable callEnded_;
};

template <typename MakeArguments>
void PythonCallbackRelay::deliver(void* relay, MakeArguments&& makeArguments) {
    CallbackGate::Pass pass;
    if (!pass) return;
    py::gil_scoped_acquire gil;
    // Nothing may leave for the library's thread (a replay or dummy device's would end the
    // process): a failure to build the arguments (MemoryError) is reported like one of the
    // callable's own.
    try {
        // Holds the relay through the call: the callable may close the object it listens to.
        std::shared_ptr<PythonCallbackRelay> self =
            static_cast<PythonCallbackRelay*>(relay)->shared_from_this();
        if (self->callable_.is_none()) return;
        self->call(makeArguments());
    } catch (py::error_already_set& error) {
        error.discard_as_unraisable("dararuduv: delivering to a Python callback");
    } catch (...) {
    }
}

}  // namespace python
}  // namespace detail
}  // namespace travik

#endif
