#include "travik/output/waylandDisplayDevice.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "travik/output/FixedResolutionPrivate.h"
#include "travik/output/PlatformDisplayDevicePrivate.h"
#include "travik/output/waylandOutputListingPrivate.h"

namespace travik {

namespace {

// libwayland's own default when WAYLAND_DISPLAY is unset.
const char* const kDefaultSocket = "wayland-0";

// WL_OUTPUT_TRANSFORM_90, _270, _FLIPPED_90 and _FLIPPED_270 are the odd values: the mode is
// given before the rotation, so the output shows it turned by a quarter.
bool turnsAQuarter(int transform) { return transform % 2 == 1; }

std::string labelOf(const detail::WaylandOutputReport& report, size_t index) {
    return report.name.empty() ? std::to_string(index) : report.name;
}

// The index of the output that key names: its name first, then a decimal index; the first
// output for an empty key. Throws naming the outputs that exist.
size_t chooseOutput(const std::vector<detail::WaylandOutputReport>& outputs,
                    const std::string& key, const std::string& socketName) {
    const std::string prefix = "waylandDisplayDevice: wayland display '" + socketName + "' ";
    if (outputs.empty()) throw std::runtime_error(prefix + "has no output");
    if (key.empty()) return 0;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].name == key) return i;
    }
    if (key.find_first_not_of("0123456789") == std::string::npos && key.size() < 10) {
        const size_t index = std::stoul(key);
        if (index < outputs.size()) return index;
    }
    std::string names;
    for (size_t i = 0; i < outputs.size(); ++i) {
        names += (i ? ", '" : "'") + labelOf(outputs[i], i) + "'";
    }
    throw std::runtime_error(prefix + "has no output '" + key + "' (outputs: " + names + ")");
}

}  // namespace

// The output folder's Wayland hook (PlatformDisplayDevicePrivate.h).
bool detail::platformHasWaylandDisplay() { return true; }

DisplayDevice* detail::createWaylandDisplayDevice(const URI& uri) {
    return new waylandDisplayDevice(uri);
}

waylandDisplayDevice::waylandDisplayDevice() : waylandDisplayDevice(URI()) {}

waylandDisplayDevice::waylandDisplayDevice(URI uri)
    : bounds{0, 0, 0, 0}, size{0, 0}, refreshRate(0), ppi(0) {
    // "wayland:wayland-1" names a socket in XDG_RUNTIME_DIR, "wayland:/run/user/1000/wayland-1"
    // one by its path (the URI's path part).
    socketName = !uri.opaque.empty() ? uri.opaque : uri.path;
    if (socketName.empty()) {
        const char* fromEnvironment = std::getenv("WAYLAND_DISPLAY");
        socketName = fromEnvironment && *fromEnvironment ? fromEnvironment : kDefaultSocket;
    }
    URI::getQueryArg(uri.query, "output", &outputKey);
    URI::getQueryArg(uri.query, "ppi", &ppi);

    const std::vector<detail::WaylandOutputReport> outputs =
        detail::listWaylandOutputs(socketName);
    const size_t index = chooseOutput(outputs, outputKey, socketName);
    const detail::WaylandOutputReport& output = outputs[index];
    outputName = labelOf(output, index);

    if (output.hasLogical) {
        bounds = {static_cast<float>(output.logicalX), static_cast<float>(output.logicalY),
                  static_cast<float>(output.logicalWidth),
                  static_cast<float>(output.logicalHeight)};
    } else {
        // Without xdg-output the logical size is what the core protocol implies: the mode,
        // turned by the transform, divided by the integer scale.
        const float scale = output.scale > 0 ? static_cast<float>(output.scale) : 1.0f;
        const bool turned = turnsAQuarter(output.transform);
        const int width = turned ? output.modeHeight : output.modeWidth;
        const int height = turned ? output.modeWidth : output.modeHeight;
        bounds = {static_cast<float>(output.x), static_cast<float>(output.y), width / scale,
                  height / scale};
    }
    size = {static_cast<float>(output.widthMm), static_cast<float>(output.heightMm)};
    refreshRate = output.refreshMilliHz / 1000.0;
}

waylandDisplayDevice::~waylandDisplayDevice() {}

DisplayDevice::Bounds waylandDisplayDevice::getBounds(Bounds*) { return bounds; }

DisplayDevice::Size waylandDisplayDevice::getSize(Size*) { return size; }

double waylandDisplayDevice::getResolution(double* hppi, double* vppi, double*) {
    return detail::fixedOrComputedResolution(*this, ppi, hppi, vppi);
}

double waylandDisplayDevice::getRefreshRate(double*) { return refreshRate; }

URI waylandDisplayDevice::getURI(bool expanded) const {
    URI uri;
    uri.scheme = "wayland";
    uri.opaque = socketName;
    if (!outputKey.empty()) {
        URI::addQueryArg(uri.query, "output", outputKey);
    } else if (expanded) {
        URI::addQueryArg(uri.query, "output", outputName);
    }
    if (ppi > 0 || expanded) URI::addQueryArg(uri.query, "ppi", ppi > 0 ? ppi : 0.0);
    return uri;
}

}  // namespace travik
