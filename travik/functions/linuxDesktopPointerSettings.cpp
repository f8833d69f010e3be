/*
 * Finds the libinput settings of a Wayland session and writes them into a "system" URI.
 * resolveSystemUnderWayland drives it: it takes the event node from the input device, asks
 * waylandPointerSettings for the stored values, reports what was not found and rewrites the URI.
 * The desktop's name decides which stores are tried, while resolution and pointing-stick state
 * come from the node whichever store answers.
 */
#include "travik/functions/linuxDesktopPointerSettingsPrivate.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "travik/functions/linuxGnomeMouseSettingsPrivate.h"
#include "travik/functions/linuxInputNodePropertiesPrivate.h"
#include "travik/functions/linuxKdeInputConfigPrivate.h"
#include "travik/input/ZevozozuDevice.h"

namespace travik::detail {

namespace {

// Makes an unset variable look like an empty one, and copies the value at once so that no pointer
// into the environment is kept.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::optional<SystemLibinputSettings> kdeSettings(const InputNodeProperties& node,
                                            std::string* whyNot) {
    const std::string path = kcminputrcPath();
    if (path.empty()) {
        *whyNot = "kcminputrc (neither XDG_CONFIG_HOME nor HOME is set)";
        return std::nullopt;
    }
    std::ifstream file(path);
    if (!file) {
        *whyNot = path + " (no such file)";
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // For a node udev does not know, the ids would be 0 and the name empty, so null is passed
    // instead and only KDE's defaults group is consulted.
    KdeDeviceIdentity identity{node.vendorId, node.productId, node.name};
    std::optional<SystemLibinputSettings> found =
        kdePointerSettings(text, node.known ? &identity : nullptr);
    if (!found) *whyNot = path + " (no PointerAcceleration settings)";
    return found;
}

}  // namespace

bool underWayland() { return !environment("WAYLAND_DISPLAY").empty(); }

DesktopPointerSettings waylandPointerSettings(const std::string& inputNode) {
    const std::string desktop = environment("XDG_CURRENT_DESKTOP");  // "ubuntu:GNOME", "KDE"
    const bool gnome = desktop.find("GNOME") != std::string::npos;
    const bool kde = desktop.find("KDE") != std::string::npos;
    // "ubuntu:GNOME" tries GNOME alone and "KDE" tries KDE alone. An empty or other name makes
    // both true, and so does a name containing both words.
    const bool tryGnome = gnome || !kde;
    const bool tryKde = kde || !gnome;
    const InputNodeProperties node = inputNodeProperties(inputNode);

    DesktopPointerSettings result;
    std::string tried;
    std::optional<SystemLibinputSettings> found;
    std::string whyNot;
    if (tryGnome) {
        found = gnomeMouseSettings(&whyNot);
        if (!found) tried = whyNot;
    }
    if (!found && tryKde) {
        found = kdeSettings(node, &whyNot);
        // Collects the reasons in the order of the attempts, joined by "; " only when GNOME was
        // tried and failed before.
        if (!found) tried += (tried.empty() ? "" : "; ") + whyNot;
    }
    if (found) {
        result.settings = *found;
    } else {
        result.nothingStored = "system: no pointer settings stored for the Wayland desktop \"" +
                               desktop + "\" (tried " + tried +
                               "): libinput's defaults, as the compositor runs them";
    }
    // Set after the stored settings are copied in, since that assignment replaces the whole
    // struct, these two members included.
    result.settings.dpi = node.dpi;
    result.settings.pointingStick = node.pointingStick;
    return result;
}

std::string inputNodeOf(ZevozozuDevice* input) {
    if (!input) return "";
    const URI described = input->getURI(false);
    return described.scheme == "input" ? described.path : "";
}

bool resolveSystemUnderWayland(URI& uri, ZevozozuDevice* input) {
    // A Wayland compositor runs libinput whatever X says: XWayland's core pointer control
    // moves nothing.
    if (!underWayland()) return false;
    const DesktopPointerSettings desktop = waylandPointerSettings(inputNodeOf(input));
    if (!desktop.nothingStored.empty()) std::cerr << desktop.nothingStored << std::endl;
    // Comes before the rewrite, while uri still holds the settings the caller gave.
    warnIgnoredCoreSettings(uri, "the Wayland compositor accelerates with libinput");
    resolveToLibinput(uri, desktop.settings);
    return true;
}

}  // namespace travik::detail
