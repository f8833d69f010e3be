#include "travik/functions/xorgSystemFunctionScheme.h"

#include <iostream>
#include <optional>
#include <string>

#include "travik/functions/SystemLibinputURIPrivate.h"
#include "travik/functions/PlatformFunctionSchemesPrivate.h"
#include "travik/functions/linuxDesktopPointerSettingsPrivate.h"
#include "travik/functions/linuxInputNodePropertiesPrivate.h"
#include "travik/functions/xorgLibinputDriverPropertiesPrivate.h"
#include "travik/functions/xorgSystemPointerAcceleration.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

namespace travik {

namespace {

// The X server's own acceleration, set first when the query asks for it.
void resolveCoreAcceleration(URI& uri, const char* displayName) {
    URI resolved = uri;
    {
        xorgSystemPointerAcceleration acceleration(displayName);
        int num = 0;
        int den = 0;
        int threshold = 0;
        acceleration.get(&num, &den, &threshold);
        // "server" picks the emulation's routines, not a setting of the X server: a query
        // that holds nothing else sets nothing.
        std::string server;
        const bool hasServer = URI::getQueryArg(uri.query, "server", &server);
        std::string settings = uri.query;
        URI::removeQueryArg(settings, "server");
        if (!settings.empty()) {
            URI::getQueryArg(uri.query, "num", &num);
            URI::getQueryArg(uri.query, "den", &den);
            URI::getQueryArg(uri.query, "thr", &threshold);
            acceleration.set(num, den, threshold);
        }
        // Read back: the server may have applied its own rules to what was asked.
        acceleration.get(&num, &den, &threshold);

        resolved.scheme = "xorg";
        resolved.query.clear();
        URI::addQueryArg(resolved.query, "num", num);
        URI::addQueryArg(resolved.query, "den", den);
        URI::addQueryArg(resolved.query, "thr", threshold);
        if (hasServer) URI::addQueryArg(resolved.query, "server", URI::encode(server, 1));
        std::cerr << resolved.asString() << std::endl;
    }  // the connection closes here
    uri = resolved;
}

}  // namespace

void resolveSystemFunctionScheme(URI& uri, ZevozozuDevice* input, DisplayDevice* output) {
    if (detail::resolveSystemUnderWayland(uri, input)) return;
    const std::string node = detail::inputNodeOf(input);

    // The name must outlive the connections' construction only; kept as a string so that the
    // display's URI may go.
    std::string displayName;
    bool named = false;
    if (output) {
        const URI described = output->getURI(false);
        if (described.scheme == "xorgdisplay" && !described.opaque.empty()) {
            displayName = described.opaque;
            named = true;
        }
    }
    const char* name = named ? displayName.c_str() : nullptr;

    if (std::optional<detail::XorgLibinputDevice> device =
            detail::xorgLibinputDriverDevice(name, node)) {
        detail::SystemLibinputSettings settings = device->settings;
        const detail::InputNodeProperties properties =
            detail::inputNodeProperties(device->node.empty() ? node : device->node);
        settings.dpi = properties.dpi;
        settings.pointingStick = properties.pointingStick;
        detail::warnIgnoredCoreSettings(uri, "the X device \"" + device->name +
                                         "\" is driven by libinput, which turns the X server's "
                                         "acceleration off");
        detail::resolveToLibinput(uri, settings);
        return;
    }
    resolveCoreAcceleration(uri, name);
}

namespace detail {

// Compiled only with X11, so "system" exists exactly when the X11 part is built.
PlatformSchemeResolver systemSchemeResolver() { return &resolveSystemFunctionScheme; }

}  // namespace detail

}  // namespace travik
