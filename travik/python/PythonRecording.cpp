// dararuduv.read_recording: the frames of a recording, as a numpy structured array, and the
// description of the device that plays it.
//
// The frames are those of the device "replay:PATH?speed=0&times=original" (the library's replay
// device, played at full speed with the recorded times), collected by a native callback: the
// frames, buttons and times that dararuduv-replay runs through its functions, so that a
// function's apply over the arrays gives that tool's pixels.

#include <pybind11/numpy.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "travik/python/PythonDevicesPrivate.h"

namespace travik {
namespace detail {
namespace python {

namespace {

struct RecordedFrame {
    std::int64_t time;  // ns since the epoch
    std::int32_t dx, dy, buttons;
};

struct Collected {
    std::mutex lock;  // the replay thread appends, the caller reads once it is done
    std::vector<RecordedFrame> frames;

    static void append(void* context, TimeStamp::nanotime time, int dx, int dy, int buttons) {
        Collected* self = static_cast<Collected*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        self->frames.push_back({time, dx, dy, buttons});
    }
};

py::dict describe(const ZevozozuDevice& device) {
    py::dict description;
    description["uri"] = device.getURI(false, false).asString();
    description["expanded_uri"] = device.getURI(true, false).asString();
    description["resolution"] = device.getResolution(nullptr);
    description["rate"] = device.getUpdateFrequency(nullptr);
    description["vendor"] = device.getVendor();
    description["product"] = device.getProduct();
    return description;
}

py::tuple readRecording(const std::string& path, double cpi) {
    // A replay: URI takes its path as written, up to a '?' (its keys) or '#': a file name with
    // either would name another file, or set keys of the device.
    if (path.find_first_of("?#") != std::string::npos)
        throw py::value_error("read_recording: the path '" + path +
                              "' holds '?' or '#', which a replay: URI cannot carry; rename "
                              "the file or link it under another name");
    std::string text = "replay:" + path + "?speed=0&times=original";
    if (cpi > 0) text += "&cpi=" + py::str(py::float_(cpi)).cast<std::string>();
    std::unique_ptr<ZevozozuDevice> device;
    Collected collected;
    translateFactoryErrors([&] {
        py::gil_scoped_release released;
        device.reset(ZevozozuDevice::create(text, URICheck::strict));
        device->setZevozozuCallback(&Collected::append, &collected);
        while (device->isActive()) ZevozozuDevice::idle(1);
        device->setZevozozuCallback(nullptr, nullptr);
    });

    // Aligned as RecordedFrame is (24 bytes, four of them padding), so the frames copy as one.
    py::list fields;
    fields.append(py::make_tuple("time", "<i8"));
    for (const char* name : {"dx", "dy", "buttons"}) fields.append(py::make_tuple(name, "<i4"));
    py::object frameType = py::module_::import("numpy").attr("dtype")(fields, py::arg("align") = true);
    py::array frames(py::reinterpret_borrow<py::dtype>(frameType),
                     std::vector<py::ssize_t>{static_cast<py::ssize_t>(collected.frames.size())});
    if (frames.itemsize() != static_cast<py::ssize_t>(sizeof(RecordedFrame)))
        throw std::logic_error("read_recording: numpy lays the frames out in " +
                               std::to_string(frames.itemsize()) + " bytes, not 24");
    if (!collected.frames.empty())
        std::memcpy(frames.mutable_data(), collected.frames.data(),
                    collected.frames.size() * sizeof(RecordedFrame));
    return py::make_tuple(frames, describe(*device));
}

}  // namespace

void bindRecording(py::module_& module) {
    static_assert(sizeof(RecordedFrame) == 24, "the dtype's offsets follow RecordedFrame");
    module.def("read_recording", &readRecording, py::arg("path"), py::arg("cpi") = 0.0);
}

}  // namespace python
}  // namespace detail
}  // namespace travik
