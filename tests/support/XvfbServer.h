// Test support: a private X server (Xvfb) for the tests of the X11 parts, a helper that runs a
// command (xinput, xset, ...) and captures what it prints, and a display name that no server
// answers.
//
// Usage:
//   if (!travik::test::XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
//   travik::test::XvfbServer server;               // started and ready to accept clients
//   Display* d = XOpenDisplay(server.displayName().c_str());
//   auto listing = server.run({"xinput", "list"});  // runs with DISPLAY set to this server
//   server.exportDisplay();                         // DISPLAY for this process, until
//                                                   // restoreDisplay() or the destructor
//
// The server picks a free display number itself (-displayfd), so tests run in parallel without
// clashing, and it does not reset when its last client disconnects (-noreset), so state that a
// test sets up with one client survives into the next. XRandR and the X input extension are part
// of every Xvfb. Header-only, so that no test folder gains a translation unit without tests.
#ifndef TRAVIK_TESTS_SUPPORT_XVFBSERVER_H
#define TRAVIK_TESTS_SUPPORT_XVFBSERVER_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/ScopedEnvironment.h"

extern char** environ;

namespace travik::test {

// What a command run by runCommand() did.
struct CommandResult {
    int exitStatus = -1;  // its exit code; -1 when it was killed by a signal or timed out
    std::string out;      // everything it wrote to stdout
    std::string err;      // everything it wrote to stderr
};

// The helper's earlier name, for tests written against it.
using ScopedEnvironmentVariable = ScopedEnvironment;

// The full path of `program` found through PATH, or an empty string when it is not installed.
inline std::string findProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        struct stat info;
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

// A display name that no server answers: a number with neither socket nor lock file. Xvfb
// picks the lowest free numbers, so one from the top of the range stays free.
inline std::string displayWithoutServer() {
    for (int number = 59999; number > 50000; --number) {
        struct stat info;
        const std::string n = std::to_string(number);
        if (::stat(("/tmp/.X11-unix/X" + n).c_str(), &info) != 0 &&
            ::stat(("/tmp/.X" + n + "-lock").c_str(), &info) != 0) {
            return ":" + n;
        }
    }
    return ":59999";
}

namespace detail {

// Everything that the child needs is built before fork(), since a forked child of a
// multi-threaded process may only make async-signal-safe calls.
struct CStrings {
    explicit CStrings(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            pointers.push_back(const_cast<char*>(text.c_str()));
        }
        pointers.push_back(nullptr);
    }
    std::vector<char*> pointers;
};

// The current environment with the "NAME=value" entries of `overrides` replacing or adding to it.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& o : overrides) {
            replaced = replaced || o.substr(0, o.find('=')) == name;
        }
        if (!replaced) {
            result.push_back(text);
        }
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

inline void closeIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Everything in the file behind fd from its start (a server's log); "" for fd < 0.
inline std::string wholeFile(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    off_t offset = 0;
    while (fd >= 0 && (n = ::pread(fd, buffer, sizeof buffer, offset)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return text;
}

// Sends SIGTERM to target (a pid, or a negated process group), waits up to 5 s for the child
// pid to exit, then sends SIGKILL to target (when the child still runs, or when target is a
// group, whose other members may outlive it) and reaps the child. The child is reaped last, so
// that its id, and its group's, cannot be taken by another process meanwhile.
inline void endChild(pid_t target, pid_t pid) {
    ::kill(target, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool exited = false;
    while (!exited && std::chrono::steady_clock::now() < deadline) {
        siginfo_t info = {};
        exited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                 info.si_pid == pid;
        if (!exited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!exited || target != pid) {
        ::kill(target, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace detail

// Runs `argv` (argv[0] is looked up in PATH) with this process's environment plus the
// "NAME=value" entries of `environment`, stdin from /dev/null, and returns its exit status and
// both output streams. A command still running after `timeout` is killed (exitStatus -1).
inline CommandResult runCommand(const std::vector<std::string>& argv,
                                const std::vector<std::string>& environment = {},
                                std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    if (argv.empty()) {
        throw std::invalid_argument("runCommand: no command");
    }
    std::vector<std::string> envTexts = detail::environmentWith(environment);
    detail::CStrings args(argv);
    detail::CStrings env(envTexts);
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("runCommand: pipe: ") + std::strerror(errno));
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        throw std::runtime_error(std::string("runCommand: pipe: ") + std::strerror(errno));
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) {
            ::dup2(devNull, 0);
        }
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::execvpe(args.pointers[0], args.pointers.data(), env.pointers.data());
        _exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw std::runtime_error(std::string("runCommand: fork: ") + std::strerror(errno));
    }

    CommandResult result;
    int fds[2] = {outPipe[0], errPipe[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    while (fds[0] >= 0 || fds[1] >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd polled[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        int ready = ::poll(polled, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i] >= 0 && (polled[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[4096];
                ssize_t n = ::read(fds[i], buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    detail::closeIfOpen(fds[i]);
                }
            }
        }
    }
    if (timedOut) {
        ::kill(pid, SIGKILL);
    }
    detail::closeIfOpen(fds[0]);
    detail::closeIfOpen(fds[1]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = (!timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return result;
}

// A private Xvfb, started by the constructor and stopped (SIGTERM, then SIGKILL if it lingers,
// and waitpid) by stop() or the destructor. Owned by one test and used from the thread that
// created it (the server is also ended when that thread exits, so a crashed test leaves none).
class XvfbServer {
public:
    // True when an Xvfb program is installed (tests that need one skip otherwise).
    static bool available() { return !findProgram("Xvfb").empty(); }

    // Starts Xvfb with `arguments` (screen geometry and the like) added to the fixed options, and
    // returns once it accepts clients. Throws std::runtime_error, with what Xvfb printed, when it
    // cannot be started or does not become ready within `timeout`.
    explicit XvfbServer(std::vector<std::string> arguments = {"-screen", "0", "1280x1024x24"},
                        std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        start(arguments, timeout);
    }
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // The display name, ":N", to give XOpenDisplay or to put into DISPLAY.
    const std::string& displayName() const { return displayName_; }

    // The process id of the server (0 once it is stopped).
    pid_t pid() const { return pid_; }

    // Sets DISPLAY of this process to this server until restoreDisplay(), stop() or destruction.
    void exportDisplay() {
        display_.reset();
        display_.emplace("DISPLAY", displayName_);
    }

    // Puts DISPLAY back as it was before exportDisplay() (a no-op when it was not exported).
    void restoreDisplay() { display_.reset(); }

    // Runs a command (such as {"xinput", "list"}) against this server, whatever DISPLAY says.
    CommandResult run(const std::vector<std::string>& argv,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
        return runCommand(argv, {"DISPLAY=" + displayName_}, timeout);
    }

    // Everything the server has printed so far (for failure messages).
    std::string log() const { return detail::wholeFile(logFd_); }

    // Stops the server and waits for it; safe to call more than once.
    void stop() {
        restoreDisplay();
        if (pid_ > 0) {
            // Xvfb exits at once on SIGTERM; a server that hangs is killed after a grace period.
            detail::endChild(pid_, pid_);
            pid_ = 0;
        }
        detail::closeIfOpen(logFd_);
    }

private:
    void start(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout) {
        std::string program = findProgram("Xvfb");
        if (program.empty()) {
            throw std::runtime_error("XvfbServer: Xvfb is not installed");
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string logTemplate = std::string(tmp && *tmp ? tmp : P_tmpdir) + "/travik-xvfb-XXXXXX";
        std::vector<char> logName(logTemplate.begin(), logTemplate.end());
        logName.push_back('\0');
        int logFd = ::mkostemp(logName.data(), O_CLOEXEC);
        if (logFd < 0) {
            throw std::runtime_error("XvfbServer: cannot create " + logTemplate + ": " +
                                     std::strerror(errno));
        }
        // Unnamed at once: the log is read through the descriptor and leaves no file behind,
        // even when the test process dies.
        ::unlink(logName.data());
        logFd_ = logFd;

        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            detail::closeIfOpen(logFd_);
            throw std::runtime_error(std::string("XvfbServer: pipe: ") + std::strerror(errno));
        }
        // -displayfd: Xvfb chooses a free display and writes its number, then a newline, to this
        // descriptor once it accepts connections. -nolisten tcp: local clients only.
        std::vector<std::string> argv = {program,    "-displayfd", std::to_string(ready[1]),
                                         "-noreset", "-nolisten",  "tcp"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        detail::CStrings args(argv);
        pid_t parent = ::getpid();

        pid_t pid = ::fork();
        if (pid == 0) {
            // The server must not outlive a test process that crashes before stopping it.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) {
                _exit(1);
            }
            ::fcntl(ready[1], F_SETFD, 0);  // the only descriptor Xvfb inherits besides 0, 1, 2
            int devNull = ::open("/dev/null", O_RDONLY);
            if (devNull >= 0) {
                ::dup2(devNull, 0);
            }
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
            ::execv(args.pointers[0], args.pointers.data());
            _exit(127);
        }
        ::close(ready[1]);
        if (pid < 0) {
            ::close(ready[0]);
            detail::closeIfOpen(logFd_);
            throw std::runtime_error(std::string("XvfbServer: fork: ") + std::strerror(errno));
        }
        pid_ = pid;

        std::string number;
        bool complete = false;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!complete) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd polled = {ready[0], POLLIN, 0};
            int n = ::poll(&polled, 1, static_cast<int>(left.count()));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            char c;
            ssize_t got = ::read(ready[0], &c, 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;  // Xvfb exited before it was ready
            }
            if (c == '\n') {
                complete = !number.empty();
                break;
            }
            number.push_back(c);
        }
        ::close(ready[0]);
        if (!complete) {
            std::string printed = log();
            stop();
            throw std::runtime_error("XvfbServer: Xvfb did not start: " + printed);
        }
        displayName_ = ":" + number;
    }

    pid_t pid_ = 0;
    std::string displayName_;
    int logFd_ = -1;  // what Xvfb prints (stdout and stderr)
    std::optional<ScopedEnvironment> display_;
};

}  // namespace travik::test

#endif
