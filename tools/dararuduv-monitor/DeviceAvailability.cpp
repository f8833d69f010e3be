/*
 * Explains why a device is not usable at the moment, by matching its URI against the devices that
 * the manager lists as unreadable. The matches become a short phrase, and the report for the user
 * puts that phrase, or a plain statement of absence, before the attached devices. Nothing is kept
 * between calls, so the answer can change from one call to the next as the manager's lists change.
 */
#include "DeviceAvailability.h"

#include <vector>

#include "travik/travik.h"

namespace travik {

namespace {

// The unreadable devices that the device could stand for: the one of its node, or every one
// for an "any" device.
std::vector<UnreadableDevice> unreadableFor(const ZevozozuDevice& device,
                                            const ZevozozuDeviceManager& manager) {
    const URI uri = device.getURI(false, false);
    const bool any = uri.scheme == "any";
    // The match below compares texts, so the device's URI first goes through the manager's own
    // generalization.
    const std::string node = manager.generalizeSpecific(uri).asString();
    std::vector<UnreadableDevice> fitting;
    for (const UnreadableDevice& unreadable : manager.unreadableDevices()) {
        if (any || unreadable.descriptor.uri.asString() == node) fitting.push_back(unreadable);
    }
    return fitting;
}

}  // namespace

std::string unreadableNote(const ZevozozuDevice& device, const ZevozozuDeviceManager& manager) {
    const std::vector<UnreadableDevice> fitting = unreadableFor(device, manager);
    // Callers take the empty text as "nothing known", and writeUnavailable then words the absence
    // itself.
    if (fitting.empty()) return "";
    if (device.getURI(false, false).scheme != "any") {
        // One reason is enough, as the entries here were matched by the full URI of the node.
        return "cannot be read: " + fitting.front().reason;
    }
    std::string note = "devices found cannot be read:";
    for (std::size_t i = 0; i < fitting.size(); ++i) {
        note += (i ? ", " : " ") + fitting[i].descriptor.uri.asString() + " (" +
                fitting[i].reason + ")";
    }
    return note;
}

void writeUnavailable(std::ostream& out, const std::string& program,
                      const ZevozozuDevice& device, const ZevozozuDeviceManager& manager) {
    const std::string uri = device.getURI(false, false).asString();
    const std::string note = unreadableNote(device, manager);
    out << program << ": device " << uri;
    if (!note.empty()) {
        out << ": " << note << " (\"Permissions\" in the README tells how to get access)\n";
    } else if (device.getURI(false, false).scheme == "any") {
        out << ": no device that fits is attached\n";
    } else {
        out << " is not attached\n";
    }
    // Fetched once, so that the lines and "(none)" rest on the same list.
    const std::vector<ZevozozuDeviceDescriptor> attached = manager.getDescriptors();
    out << program << ": attached devices:\n";
    for (const ZevozozuDeviceDescriptor& descriptor : attached) {
        out << "  " << descriptor.uri.asString() << " (" << descriptor.vendor << " / "
            << descriptor.product << ")\n";
    }
    if (attached.empty()) out << "  (none)\n";
    out.flush();
}

}  // namespace travik
