/*
 * Feeds bytes into the far end of a node's terminal. The event form encodes its records first, on
 * the stack or the heap by count, and all forms end in the one raw write loop, which alone deals
 * with partial writes and errors.
 */
#include "linuxEmulatedNode.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace travik {
namespace emulation {

namespace {
const std::size_t kStackEvents = 16;  // writeEvents' records without a heap buffer
}

linuxEmulatedNode::linuxEmulatedNode(std::string path, int hardwareFd)
    : path_(std::move(path)), hardware_(hardwareFd) {}

std::string linuxEmulatedNode::terminal() const {
    char name[128];
    // A negative descriptor is refused before ptsname_r, which succeeds only for the master side
    // of a pseudoterminal.
    if (hardware_ < 0 || ptsname_r(hardware_, name, sizeof(name)) != 0)
        throw std::runtime_error("linuxEmulatedNode: no terminal behind " + path_);
    return name;
}

void linuxEmulatedNode::write(const unsigned char* bytes, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(hardware_, bytes + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        // A return of 0 counts as failure too: retrying it could loop forever without progress.
        if (written <= 0)
            throw std::runtime_error("linuxEmulatedNode: cannot write to " + path_);
        done += static_cast<std::size_t>(written);
    }
}

void linuxEmulatedNode::write(const std::vector<unsigned char>& bytes) const {
    write(bytes.data(), bytes.size());
}

void linuxEmulatedNode::writeEvents(const EvdevEvent* events, std::size_t count) const {
    if (count > kStackEvents) {
        std::vector<unsigned char> bytes(count * linuxEvdevFrames::kRecordBytes);
        linuxEvdevFrames::encode(events, count, bytes.data());
        write(bytes);
        return;
    }
    // Room for 16 records, 384 bytes where a record has 24; only the part that encode filled is
    // written.
    unsigned char bytes[kStackEvents * linuxEvdevFrames::kRecordBytes];
    linuxEvdevFrames::encode(events, count, bytes);
    write(bytes, count * linuxEvdevFrames::kRecordBytes);
}

}  // namespace emulation
}  // namespace travik
