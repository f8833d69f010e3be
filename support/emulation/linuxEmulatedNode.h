// linuxEmulatedNode: the hardware side of one node of the emulated machine. umockdev makes
// every node a terminal: the bytes written here are what a reader of the node reads, as if
// the device had sent them.
//
// A small value (the node's path and the testbed's descriptor of its other end, which the
// testbed owns: valid while the testbed lives). write() may run on any thread, one writer
// per node at a time.

#ifndef DARARUDUV_SUPPORT_EMULATION_LINUXEMULATEDNODE_H
#define DARARUDUV_SUPPORT_EMULATION_LINUXEMULATEDNODE_H

#include <cstddef>
#include <string>
#include <vector>

#include "linuxEvdevFrames.h"

namespace travik {
namespace emulation {

class linuxEmulatedNode {
public:
    linuxEmulatedNode(std::string path, int hardwareFd);

    // "/dev/input/event5".
    const std::string& path() const { return path_; }
    // The descriptor of the node's other end.
    int hardware() const { return hardware_; }
    // The terminal behind the node, as /proc/self/fd shows a reader's descriptor of it
    // ("/dev/pts/N"): what linuxSyscallSpy watches.
    std::string terminal() const;

    // Writes all bytes as one stream (a short write goes on, EINTR is retried). Allocates
    // nothing. Throws std::runtime_error naming the node when the write fails.
    void write(const unsigned char* bytes, std::size_t size) const;
    void write(const std::vector<unsigned char>& bytes) const;
    // The records of count events, in one write; allocates nothing for up to 16 events.
    void writeEvents(const EvdevEvent* events, std::size_t count) const;

private:
    std::string path_;
    int hardware_;
};

}  // namespace emulation
}  // namespace travik

#endif
