// What the classes of the extension dararuduv._native share: the translation of the library's
// exceptions into Python's, the lifetime of a native object behind a Python object, and the
// gate that the library's threads pass before they call Python.
//
// The GIL orders everything the bindings keep: every member below is read and written with it
// held, unless its comment says otherwise. A binding never waits for anything (a reader thread,
// a callback, an apply running on another thread) while it holds the GIL: the thread it waits
// for may itself be waiting for the GIL. Every wait releases it first.

#ifndef TRAVIK_PYTHON_PYTHONSUPPORTPRIVATE_H
#define TRAVIK_PYTHON_PYTHONSUPPORTPRIVATE_H

#include <pybind11/pybind11.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "travik/foundation/URICheck.h"

namespace travik {
namespace detail {
namespace python {

namespace py = pybind11;

// Runs make (a factory call) and turns what it throws into the Python exception: the library's
// messages for a URI that names nothing it can make (an unsupported scheme, an empty function
// URI) and the strict check's std::invalid_argument become ValueError, every other failure
// RuntimeError, with the library's message.
void translateFactoryErrors(const std::function<void()>& make);

// The URI check that the keyword strict asks for.
inline URICheck uriCheck(bool strict) { return strict ? URICheck::strict : URICheck::lenient; }

// The state of the native object behind one Python object: open or closed, the calls that run
// on it without the GIL (an apply over arrays), and the open transfer functions that use it.
class NativeLifetime {
public:
    // owner: the class name that messages give ("ZevozozuDevice").
    explicit NativeLifetime(const char* owner) : owner_(owner) {}

    // Throws RuntimeError "<owner>: closed" once close has begun.
    void requireOpen() const;
    bool isClosed() const { return closed_; }

    // A transfer function made with the object opens (requireOpen first) or closes.
    void addUser();
    void removeUser() { --users_; }
    int users() const { return users_; }

    // Marks the object closed; false when it was closed already. Throws RuntimeError, leaving
    // it open, while a transfer function uses it.
    bool beginClose();
    // After beginClose: returns once no counted call runs (the GIL released meanwhile).
    void waitForCalls();

    // A call that runs without the GIL: counted from construction (object open, GIL held) to
    // destruction (any thread), so that close waits for it.
    class Call {
    public:
        explicit Call(NativeLifetime& lifetime);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        NativeLifetime& lifetime_;
    };

private:
    const char* owner_;
    bool closed_ = false;
    int users_ = 0;
    // Calls in progress; guarded by callsMutex_ (they end without the GIL).
    int calls_ = 0;
    std::mutex callsMutex_;
    std::condition_variable callsEnded_;
};

// The library's threads pass this gate before they take the GIL to call Python. At interpreter
// exit (the package's atexit hook, before the interpreter finalizes) close() shuts it and waits
// until no thread is inside: from then on reports and notices reach no Python code, and no
// library thread waits for a GIL that a finalizing interpreter never gives back.
class CallbackGate {
public:
    // A thread passing (true) or turned away (false, the gate being shut).
    class Pass {
    public:
        Pass();
        ~Pass();
        explicit operator bool() const { return admitted_; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        bool admitted_;
    };

    // Shuts the gate and waits, the GIL released, until every thread inside has left.
    static void close();
};

}  // namespace python
}  // namespace detail
}  // namespace travik

#endif
