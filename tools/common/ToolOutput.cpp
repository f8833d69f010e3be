/*
 * Sends a tool's results through a private descriptor with its own stream buffer. Text written to
 * the stream collects in the buffer, and drain() writes it out when the buffer fills, on a flush
 * or at destruction. A write error is remembered in the buffer, so a caller that must know of it
 * calls flush() before destruction, where the result is dropped.
 */
#include "ToolOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace travik {

ToolOutput::ToolOutput(const std::string& path) : fd(-1), out(nullptr) {
    if (path.empty() || path == "-") {
        // Text already in std::cout must leave before descriptor 1 is redirected, or it would end
        // up on the standard error stream.
        std::cout.flush();
        fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) throw std::runtime_error(std::string("cannot write the standard output: ") +
                                             std::strerror(errno));
        dup2(STDERR_FILENO, STDOUT_FILENO);
    } else {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            throw std::runtime_error("cannot write \"" + path + "\": " + std::strerror(errno));
        }
    }
    // The stream was constructed without a buffer and so starts in a bad state; rdbuf() below also
    // clears that state.
    buffer.reset(new DescriptorBuffer(fd));
    out.rdbuf(buffer.get());
}

ToolOutput::~ToolOutput() {
    flush();
    close(fd);
}

std::string ToolOutput::csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

bool ToolOutput::flush() {
    out.flush();
    return !buffer->failed && out.good();
}

// write() may take fewer bytes than asked, so the loop continues from where it stopped. After an
// error the unsent bytes are discarded.
bool ToolOutput::DescriptorBuffer::drain() {
    const char* next = pbase();
    while (next < pptr()) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(pptr() - next));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failed = true;
            break;
        }
        next += written;
    }
    setp(buffer, buffer + sizeof(buffer));
    return !failed;
}

ToolOutput::DescriptorBuffer::int_type ToolOutput::DescriptorBuffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int ToolOutput::DescriptorBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace travik
