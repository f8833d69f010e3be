// ToolOutput: where a tool writes its results -- the file named by -o, or the standard output.
//
// A tool's output is often read by a program (--json, --csv), so while a ToolOutput writes to
// the standard output it keeps that stream for itself: it writes to a duplicate of the original
// descriptor and points descriptor 1, where std::cout writes, at the standard error stream. The
// library writes its diagnostics to the standard error stream itself; whatever else in the
// process writes to descriptor 1 (a library of the system) then reads as a diagnostic too.
//
// Used by one thread at a time (a tool serialises its writers).

#ifndef TRAVIK_TOOLS_TOOLOUTPUT_H
#define TRAVIK_TOOLS_TOOLOUTPUT_H

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace travik {

class ToolOutput {
public:
    // path empty or "-": the standard output (taken over as described above); otherwise the
    // file, created or truncated. Throws std::runtime_error 'cannot write "<path>": <reason>'.
    explicit ToolOutput(const std::string& path);
    // Flushes and closes; descriptor 1 stays where it points (on the standard error stream)
    // until the process ends.
    ~ToolOutput();

    ToolOutput(const ToolOutput&) = delete;
    ToolOutput& operator=(const ToolOutput&) = delete;

    // The stream to write to.
    std::ostream& stream() { return out; }
    // Flushes; false when a write failed (a full disk, a closed pipe).
    bool flush();

    // text as one CSV field: quoted (with quotes doubled) when it holds a separator, a quote
    // or a line break, else as it is.
    static std::string csvField(const std::string& text);

private:
    // Writes straight to a descriptor; buffered, flushed by flush() and at destruction.
    class DescriptorBuffer : public std::streambuf {
    public:
        explicit DescriptorBuffer(int fd) : fd(fd) { setp(buffer, buffer + sizeof(buffer)); }
        bool failed = false;

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        bool drain();
        int fd;
        char buffer[8192];
    };

    int fd;
    std::unique_ptr<DescriptorBuffer> buffer;
    std::ostream out;
};

}  // namespace travik

#endif
