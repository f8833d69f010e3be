#include "travik/output/waylandOutputListingPrivate.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace travik {
namespace detail {

namespace {

// The newest versions whose events the listeners below handle: wl_output 4 adds the name,
// xdg-output 3 drops its own "done" in favour of wl_output's.
const uint32_t kOutputVersion = 4;
const uint32_t kXdgOutputManagerVersion = 3;

struct DisplayDeleter {
    void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct RegistryDeleter {
    void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};
struct XdgOutputManagerDeleter {
    void operator()(zxdg_output_manager_v1* manager) const {
        zxdg_output_manager_v1_destroy(manager);
    }
};
struct XdgOutputDeleter {
    void operator()(zxdg_output_v1* output) const { zxdg_output_v1_destroy(output); }
};
struct OutputDeleter {
    void operator()(wl_output* output) const {
        // "release" (version 3) tells the compositor; older outputs can only be forgotten.
        if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
            wl_output_release(output);
        } else {
            wl_output_destroy(output);
        }
    }
};

// One announced output while the connection is read; report is what the caller gets.
struct BoundOutput {
    std::unique_ptr<wl_output, OutputDeleter> output;
    std::unique_ptr<zxdg_output_v1, XdgOutputDeleter> xdgOutput;
    WaylandOutputReport report;
    bool hasXdgName = false;  // xdg-output's name wins over wl_output's
};

struct Listing {
    std::unique_ptr<zxdg_output_manager_v1, XdgOutputManagerDeleter> xdgOutputManager;
    // unique_ptr elements: the listeners keep the address of each BoundOutput.
    std::vector<std::unique_ptr<BoundOutput>> outputs;
};

void onGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t widthMm, int32_t heightMm,
                int32_t, const char*, const char*, int32_t transform) {
    WaylandOutputReport& report = static_cast<BoundOutput*>(data)->report;
    report.x = x;
    report.y = y;
    report.widthMm = widthMm;
    report.heightMm = heightMm;
    report.transform = transform;
}

void onMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height,
            int32_t refreshMilliHz) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    WaylandOutputReport& report = static_cast<BoundOutput*>(data)->report;
    report.modeWidth = width;
    report.modeHeight = height;
    report.refreshMilliHz = refreshMilliHz;
}

void onOutputDone(void*, wl_output*) {}

void onScale(void* data, wl_output*, int32_t factor) {
    static_cast<BoundOutput*>(data)->report.scale = factor;
}

void onOutputName(void* data, wl_output*, const char* name) {
    BoundOutput* bound = static_cast<BoundOutput*>(data);
    if (!bound->hasXdgName) bound->report.name = name;
}

void onOutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {onGeometry,   onMode,       onOutputDone,
                                            onScale,      onOutputName, onOutputDescription};

void onLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    WaylandOutputReport& report = static_cast<BoundOutput*>(data)->report;
    report.hasLogical = true;
    report.logicalX = x;
    report.logicalY = y;
}

void onLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    WaylandOutputReport& report = static_cast<BoundOutput*>(data)->report;
    report.hasLogical = true;
    report.logicalWidth = width;
    report.logicalHeight = height;
}

void onXdgDone(void*, zxdg_output_v1*) {}

void onXdgName(void* data, zxdg_output_v1*, const char* name) {
    BoundOutput* bound = static_cast<BoundOutput*>(data);
    bound->report.name = name;
    bound->hasXdgName = true;
}

void onXdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {onLogicalPosition, onLogicalSize, onXdgDone,
                                                    onXdgName, onXdgDescription};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    Listing* listing = static_cast<Listing*>(data);
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto bound = std::make_unique<BoundOutput>();
        bound->output.reset(static_cast<wl_output*>(wl_registry_bind(
            registry, name, &wl_output_interface, std::min(version, kOutputVersion))));
        wl_output_add_listener(bound->output.get(), &kOutputListener, bound.get());
        listing->outputs.push_back(std::move(bound));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        listing->xdgOutputManager.reset(static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface,
                             std::min(version, kXdgOutputManagerVersion))));
    }
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

// How long the compositor may take to answer: one that accepts connections but never answers
// (stopped, hung, or a stale socket's frozen owner) must not hang the caller for ever.
constexpr std::chrono::milliseconds kAnswerTimeout{5000};

[[noreturn]] void failed(wl_display* display, const std::string& socketName) {
    const int error = wl_display_get_error(display);
    throw std::runtime_error("waylandDisplayDevice: wayland display '" + socketName +
                             "' failed: " + std::strerror(error ? error : errno));
}

struct CallbackDeleter {
    void operator()(wl_callback* callback) const { wl_callback_destroy(callback); }
};

void onDone(void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener kDoneListener = {onDone};

// wl_display_roundtrip with a deadline: the events up to the answer of a sync request.
void roundtrip(wl_display* display, const std::string& socketName) {
    bool done = false;
    std::unique_ptr<wl_callback, CallbackDeleter> sync(wl_display_sync(display));
    if (!sync) failed(display, socketName);
    wl_callback_add_listener(sync.get(), &kDoneListener, &done);
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    const int fd = wl_display_get_fd(display);
    while (!done) {
        // Events already read are dispatched before waiting for more.
        if (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) failed(display, socketName);
            continue;
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            failed(display, socketName);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&wait, 1, static_cast<int>(left.count())) : 0;
        if (ready <= 0) {
            const int error = errno;
            wl_display_cancel_read(display);
            if (ready < 0 && error == EINTR) continue;
            if (ready < 0) failed(display, socketName);
            throw std::runtime_error("waylandDisplayDevice: wayland display '" + socketName +
                                     "' did not answer within " +
                                     std::to_string(kAnswerTimeout.count() / 1000) + " s");
        }
        if (wl_display_read_events(display) < 0) failed(display, socketName);
        if (wl_display_dispatch_pending(display) < 0) failed(display, socketName);
    }
}

// Connects to the socket itself rather than through wl_display_connect, which prefers an
// inherited WAYLAND_SOCKET descriptor to the name it is given (and closes that descriptor,
// which belongs to the program's own connection). A name with a '/' is the socket's path;
// otherwise it is looked up in XDG_RUNTIME_DIR, as the compositor puts it there.
wl_display* connectTo(const std::string& socketName) {
    std::string path = socketName;
    if (socketName.find('/') == std::string::npos) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            throw std::runtime_error("waylandDisplayDevice: cannot connect to wayland display '" +
                                     socketName + "': XDG_RUNTIME_DIR is not set");
        path = std::string(runtime) + "/" + socketName;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("waylandDisplayDevice: cannot connect to wayland display '" +
                                 socketName + "': " + std::strerror(ENAMETOOLONG));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("waylandDisplayDevice: cannot connect to wayland display '" +
                                 socketName + "': " + std::strerror(error));
    }
    wl_display* display = wl_display_connect_to_fd(fd);  // owns fd from here, also on failure
    if (!display)
        throw std::runtime_error("waylandDisplayDevice: cannot connect to wayland display '" +
                                 socketName + "': " + std::strerror(errno));
    return display;
}

}  // namespace

std::vector<WaylandOutputReport> listWaylandOutputs(const std::string& socketName) {
    std::unique_ptr<wl_display, DisplayDeleter> display(connectTo(socketName));
    Listing listing;
    {
        std::unique_ptr<wl_registry, RegistryDeleter> registry(
            wl_display_get_registry(display.get()));
        wl_registry_add_listener(registry.get(), &kRegistryListener, &listing);
        // The first roundtrip delivers the globals, the second the events of what was bound.
        roundtrip(display.get(), socketName);
        if (listing.xdgOutputManager) {
            for (const std::unique_ptr<BoundOutput>& bound : listing.outputs) {
                bound->xdgOutput.reset(zxdg_output_manager_v1_get_xdg_output(
                    listing.xdgOutputManager.get(), bound->output.get()));
                zxdg_output_v1_add_listener(bound->xdgOutput.get(), &kXdgOutputListener,
                                            bound.get());
            }
        }
        roundtrip(display.get(), socketName);
    }
    std::vector<WaylandOutputReport> reports;
    for (const std::unique_ptr<BoundOutput>& bound : listing.outputs) {
        reports.push_back(bound->report);
    }
    // The proxies go before the connection (declaration order), as libwayland requires.
    listing.outputs.clear();
    listing.xdgOutputManager.reset();
    return reports;
}

}  // namespace detail
}  // namespace travik
