#include <stdexcept>

#include "travik/foundation/FactoryErrorsPrivate.h"
#include "travik/python/PythonSupportPrivate.h"

namespace travik {
namespace detail {
namespace python {

namespace {

// Threads inside the gate, and whether it is shut. Sequentially consistent: a thread counts
// itself in before it looks at the mark, close() marks before it looks at the count, so one of
// the two always sees the other.
std::atomic<int> threadsInside{0};
std::atomic<bool> gateShut{false};
std::mutex gateMutex;
std::condition_variable gateLeft;

}  // namespace

void translateFactoryErrors(const std::function<void()>& make) {
    try {
        make();
    } catch (const std::invalid_argument& error) {
        throw py::value_error(error.what());
    } catch (const py::error_already_set&) {
        throw;
    } catch (const std::exception& error) {
        if (isURIArgumentError(error.what())) throw py::value_error(error.what());
        throw std::runtime_error(error.what());  // pybind11 makes it a RuntimeError
    }
}

void NativeLifetime::requireOpen() const {
    if (closed_) throw std::runtime_error(std::string(owner_) + ": closed");
}

void NativeLifetime::addUser() {
    requireOpen();
    ++users_;
}

bool NativeLifetime::beginClose() {
    if (closed_) return false;
    if (users_ > 0)
        throw std::runtime_error(std::string(owner_) + ": still used by " +
                                 std::to_string(users_) + " open TransferFunction(s)");
    closed_ = true;
    return true;
}

void NativeLifetime::waitForCalls() {
    py::gil_scoped_release released;
    std::unique_lock<std::mutex> lock(callsMutex_);
    callsEnded_.wait(lock, [this] { return calls_ == 0; });
}

NativeLifetime::Call::Call(NativeLifetime& lifetime) : lifetime_(lifetime) {
    lifetime_.requireOpen();
    std::lock_guard<std::mutex> lock(lifetime_.callsMutex_);
    ++lifetime_.calls_;
}

NativeLifetime::Call::~Call() {
    std::lock_guard<std::mutex> lock(lifetime_.callsMutex_);
    if (--lifetime_.calls_ == 0) lifetime_.callsEnded_.notify_all();
}

CallbackGate::Pass::Pass() {
    threadsInside.fetch_add(1);
    admitted_ = !gateShut.load();
}

CallbackGate::Pass::~Pass() {
    std::lock_guard<std::mutex> lock(gateMutex);
    if (threadsInside.fetch_sub(1) == 1) gateLeft.notify_all();
}

void CallbackGate::close() {
    gateShut.store(true);
    py::gil_scoped_release released;
    std::unique_lock<std::mutex> lock(gateMutex);
    gateLeft.wait(lock, [] { return threadsInside.load() == 0; });
}

}  // namespace python
}  // namespace detail
}  // namespace travik
