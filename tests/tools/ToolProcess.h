// Test support: runs one of the tools as a child process and talks to it while it runs --
// waits for what it prints, interrupts it as Ctrl-C would, collects its exit status.
//
// The child gets this process's environment (umockdev's testbed and preload library
// included, when the test runs under them) plus the given "NAME=value" entries, its standard
// input from /dev/null, and pipes for its standard output and error, which two threads of
// this object drain as it writes.

#ifndef TRAVIK_TESTS_TOOLS_TOOLPROCESS_H
#define TRAVIK_TESTS_TOOLS_TOOLPROCESS_H

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace travik {
namespace test {

// The path of a tool built into <build>/bin.
std::string toolPath(const std::string& name);

// The bytes of a file; empty when it cannot be read.
std::string fileText(const std::string& path);

// Splits text into lines (without their line feeds; a last line without one counts too).
std::vector<std::string> linesOf(const std::string& text);

// What a finished run printed, and how it ended.
struct ToolResult {
    int status;       // exit status; -1 when killed by a signal or timed out
    std::string out;  // standard output
    std::string err;  // standard error
};

class ToolProcess {
public:
    // Runs argv to its end (killing it after patience).
    static ToolResult run(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment = {},
                          std::chrono::milliseconds patience = std::chrono::seconds(60));

    // Starts argv (argv[0] a path). Throws std::runtime_error when it cannot.
    explicit ToolProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = {});
    // Kills the child if it still runs, and waits for it.
    ~ToolProcess();

    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Waits until the standard output (or error) holds text; false after patience.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds patience);
    bool waitForError(const std::string& text, std::chrono::milliseconds patience);
    // Waits until the standard output holds at least count line feeds.
    bool waitForOutputLines(std::size_t count, std::chrono::milliseconds patience);

    // Sends the signal (SIGINT for Ctrl-C).
    void signal(int number);
    // Waits for the child to end and for both streams to close; its exit status, or -1 when
    // it was killed by a signal or still ran after patience (then it is killed).
    int finish(std::chrono::milliseconds patience);

    std::string output() const;
    std::string error() const;
    // The child's process ID (for looking at its descriptors in /proc).
    pid_t processID() const { return pid; }

private:
    void drain(int fd, std::string* sink);
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds patience);

    pid_t pid;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string out;
    std::string err;
    int openStreams;
    std::thread outReader;
    std::thread errReader;
};

}  // namespace test
}  // namespace travik

#endif
