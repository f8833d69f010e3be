/*
 * Builds the one-line diagnostics for a node that cannot be opened or whose reader cannot start.
 * The error number comes in as an argument because pthread_create returns its error instead of
 * setting errno. Nothing is printed here: rememberUnreadable in the manager decides whether the
 * line goes out.
 */
#include "travik/input/linuxUnreadableNodePrivate.h"

#include <cerrno>
#include <cstring>

namespace travik {
namespace detail {

std::string errnoText(int error) {
    // The GNU strerror_r: std::strerror may share one buffer between threads.
    char buffer[256];
    // The result may point to a constant text and leave buffer untouched, so only the returned
    // pointer counts; the std::string copies it before buffer goes away.
    return strerror_r(error, buffer, sizeof(buffer));
}

std::string unreadableNodeMessage(const std::string& node, int error) {
    std::string message = "linuxZevozozuDeviceManager: cannot open " + node + " (" +
                          errnoText(error) + "); the device is not used until it can be read";
    if (error == EACCES || error == EPERM) {
        // Event nodes are root:input 0660 on most systems: a plain user reads none of them.
        message +=
            ". To give the user of the local session access, copy "
            "share/dararuduv/udev/70-dararuduv-pointer.rules of the installation to "
            "/etc/udev/rules.d/ and run 'udevadm trigger --subsystem-match=input' as root; "
            "\"Permissions\" in the README tells what that grants, and of the other ways "
            "(the input group, root)";
    } else {
        // The manager's retryUnreadable does this, starting from the finder stored for the node.
        message += " (the open is tried again at the node's next udev \"add\" or \"change\")";
    }
    return message;
}

std::string readerFailureMessage(const std::string& node, int error) {
    return "linuxZevozozuDeviceManager: cannot start the reader of " + node + " (" +
           errnoText(error) +
           "); the device is not used until its next udev event (plugged in again, or "
           "'udevadm trigger --subsystem-match=input')";
}

}  // namespace detail
}  // namespace travik
