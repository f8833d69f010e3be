// What the Linux device manager says of a node it cannot open. Internal to the library.

#ifndef TRAVIK_INPUT_LINUXUNREADABLENODEPRIVATE_H
#define TRAVIK_INPUT_LINUXUNREADABLENODEPRIVATE_H

#include <string>

namespace travik {
namespace detail {

// The system's text for an errno value ("Permission denied"). Any thread.
std::string errnoText(int error);

// The line (without its line feed) that tells people that node could not be opened: the node,
// the reason (errnoText(error)) and what to do. For a refused permission (EACCES, EPERM) the
// remedy is the opt-in udev rule file that the library installs (see "Permissions" in the
// README); for other errors, that the open is tried again at the node's next udev event.
std::string unreadableNodeMessage(const std::string& node, int error);

// The line (without its line feed) that tells people that the reader of node could not start
// (eventfd or pthread_create failed with error: the process is out of descriptors or threads):
// the node, the reason and that the device is tried again at its next udev event.
std::string readerFailureMessage(const std::string& node, int error);

}  // namespace detail
}  // namespace travik

#endif
