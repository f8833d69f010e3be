// dararuduv.ZevozozuDeviceManager, ZevozozuDeviceDescriptor and the manager's listeners.
//
// A listener is a Python callable called with (descriptor, added) on the library's threads
// (arrivals on the event thread, removals on the leaving device's reader thread), through a
// relay of its own; the manager is given the relay's address. Listeners are kept by the
// callable, so remove_listener takes the callable that add_listener was given.

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <pybind11/stl.h>

#include "travik/input/ZevozozuDeviceManager.h"
#include "travik/python/PythonDevicesPrivate.h"

namespace travik {
namespace detail {
namespace python {

namespace {

void deviceUpdate(void* context, const ZevozozuDeviceDescriptor& descriptor, bool added) {
    PythonCallbackRelay::deliver(context, [&] {
        return py::make_tuple(py::cast(descriptor), added);
    });
}

// The manager, started on first use (the GIL released: starting it waits for its threads).
ZevozozuDeviceManager& manager() {
    ZevozozuDeviceManager* made = nullptr;
    translateFactoryErrors([&] {
        py::gil_scoped_release released;
        made = ZevozozuDeviceManager::get();
    });
    return *made;
}

// The listeners added from Python, by the callable's identity; the dictionary holds the
// callables (so ids stay unique) beside their relays.
struct Listener {
    py::object callable;
    std::shared_ptr<PythonCallbackRelay> relay;
};
// Found by equality, not identity: a bound method (manager.add_listener(self.on_device)) is a
// new object at every access, equal to the others.
std::vector<Listener>& listeners() {
    static auto* registered = new std::vector<Listener>();  // never destroyed: the
    return *registered;  // library's threads may outlive the interpreter's static cleanup
}

void addListener(const py::object& callable) {
    std::vector<Listener>& registered = listeners();
    if (std::any_of(registered.begin(), registered.end(),
                    [&](const Listener& listener) { return listener.callable.equal(callable); }))
        return;
    auto relay = std::make_shared<PythonCallbackRelay>(
        "dararuduv.ZevozozuDeviceManager listener");
    relay->set(callable);
    ZevozozuDeviceManager& attached = manager();
    registered.push_back(Listener{callable, relay});
    attached.addDeviceUpdateCallback(deviceUpdate, relay.get());
}

void removeListener(const py::object& callable) {
    std::vector<Listener>& registered = listeners();
    auto found = std::find_if(registered.begin(), registered.end(), [&](const Listener& listener) {
        return listener.callable.equal(callable);
    });
    if (found == registered.end()) return;
    Listener removed = *found;
    registered.erase(found);
    removed.relay->set(py::none());
    {
        // Returns once the listener runs on no other thread.
        py::gil_scoped_release released;
        ZevozozuDeviceManager::get()->removeDeviceUpdateCallback(deviceUpdate, removed.relay.get());
    }
}

}  // namespace

void bindDeviceManager(py::module_& module) {
    py::class_<ZevozozuDeviceDescriptor>(module, "ZevozozuDeviceDescriptor")
        .def_property_readonly("uri",
                               [](const ZevozozuDeviceDescriptor& d) { return d.uri.asString(); })
        .def_readonly("vendor_id", &ZevozozuDeviceDescriptor::vendorID)
        .def_readonly("product_id", &ZevozozuDeviceDescriptor::productID)
        .def_readonly("vendor", &ZevozozuDeviceDescriptor::vendor)
        .def_readonly("product", &ZevozozuDeviceDescriptor::product)
        .def("__eq__",
             [](const ZevozozuDeviceDescriptor& a, const ZevozozuDeviceDescriptor& b) {
                 return a.uri.asString() == b.uri.asString() && a.vendorID == b.vendorID &&
                        a.productID == b.productID && a.vendor == b.vendor &&
                        a.product == b.product;
             })
        .def("__hash__",
             [](const ZevozozuDeviceDescriptor& d) {
                 return py::hash(py::str(d.uri.asString()));
             })
        .def("__repr__", [](const ZevozozuDeviceDescriptor& d) {
            char ids[32];
            std::snprintf(ids, sizeof ids, "vend:0x%x, prod:0x%x", d.vendorID, d.productID);
            return "ZevozozuDeviceDescriptor(" + d.uri.asString() + " [" + ids + " - " +
                   d.vendor + " " + d.product + "])";
        });

    // The manager is a process-wide singleton: the Python class has no state of its own.
    struct ManagerHandle {};
    py::class_<ManagerHandle>(module, "ZevozozuDeviceManager")
        .def(py::init([] {
            manager();
            return ManagerHandle();
        }))
        .def("descriptors",
             [](ManagerHandle&) {
                 ZevozozuDeviceManager& attached = manager();
                 py::gil_scoped_release released;
                 return attached.getDescriptors();
             })
        .def("unreadable_devices",
             [](ManagerHandle&) {
                 ZevozozuDeviceManager& attached = manager();
                 std::vector<UnreadableDevice> found;
                 {
                     py::gil_scoped_release released;
                     found = attached.unreadableDevices();
                 }
                 py::list list;
                 for (const UnreadableDevice& device : found)
                     list.append(py::make_tuple(py::cast(device.descriptor), device.reason));
                 return list;
             })
        .def("__len__",
             [](ManagerHandle&) {
                 ZevozozuDeviceManager& attached = manager();
                 py::gil_scoped_release released;
                 return attached.getDescriptorCount();
             })
        .def("add_listener", [](ManagerHandle&, const py::object& f) { addListener(f); },
             py::arg("listener"))
        .def("remove_listener", [](ManagerHandle&, const py::object& f) { removeListener(f); },
             py::arg("listener"));
}

}  // namespace python
}  // namespace detail
}  // namespace travik
