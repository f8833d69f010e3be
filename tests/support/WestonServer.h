// Test support: a private Wayland compositor (Debian's weston with its headless backend) for the
// tests of the Wayland parts, in a runtime directory of its own.
//
// Usage:
//   if (!travik::test::WestonServer::available()) GTEST_SKIP() << "weston is not installed";
//   travik::test::WestonServer server({1600, 900, 2});   // started and accepting clients
//   auto info = server.run({"wayland-info"});            // a client of this compositor
//   server.exportEnvironment();   // XDG_RUNTIME_DIR and WAYLAND_DISPLAY for this process, until
//                                 // restoreEnvironment(), stop() or the destructor
//
// Each server gets a fresh XDG_RUNTIME_DIR (mode 0700, as libwayland and weston require) under
// TMPDIR, so tests run in parallel without sharing sockets and no test touches the session's
// own compositor. weston runs in a process group of its own, which stop() ends as a whole, and
// receives SIGTERM when the thread that started it exits, so a failed or crashed test leaves no
// compositor behind. Header-only, like XvfbServer.h, whose command helpers it uses.
#ifndef TRAVIK_TESTS_SUPPORT_WESTONSERVER_H
#define TRAVIK_TESTS_SUPPORT_WESTONSERVER_H

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XvfbServer.h"

namespace travik::test {

// The headless output that weston makes: its mode is width × height (device pixels), scale
// the integer factor, transform one of weston's names ("normal", "rotate-90", "flipped", ...).
struct WestonOutput {
    int width = 1024;
    int height = 768;
    int scale = 1;
    std::string transform = "normal";
};

class WestonServer {
public:
    // True when weston is installed (tests that need one skip otherwise).
    static bool available() { return !findProgram("weston").empty(); }

    // Starts weston with one headless output and returns once its socket accepts connections.
    // Throws std::runtime_error, with what weston printed, when it cannot be started or does not
    // become ready within `timeout`.
    explicit WestonServer(const WestonOutput& output = WestonOutput(),
                          std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        start(output, timeout);
    }
    ~WestonServer() { stop(); }
    WestonServer(const WestonServer&) = delete;
    WestonServer& operator=(const WestonServer&) = delete;

    // The socket name, relative to runtimeDir() (what WAYLAND_DISPLAY holds).
    const std::string& socketName() const { return socketName_; }
    // The compositor's XDG_RUNTIME_DIR.
    const std::string& runtimeDir() const { return runtimeDir_; }
    // The process id of the compositor (0 once it is stopped).
    pid_t pid() const { return pid_; }

    // Sets XDG_RUNTIME_DIR and WAYLAND_DISPLAY of this process to this compositor until
    // restoreEnvironment(), stop() or destruction.
    void exportEnvironment() {
        restoreEnvironment();
        runtime_.emplace("XDG_RUNTIME_DIR", runtimeDir_);
        display_.emplace("WAYLAND_DISPLAY", socketName_);
    }
    // Puts both back as they were (a no-op when they were not exported).
    void restoreEnvironment() {
        display_.reset();
        runtime_.reset();
    }

    // Runs a client (such as {"wayland-info"}) against this compositor, whatever the
    // environment of this process says.
    CommandResult run(const std::vector<std::string>& argv,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
        return runCommand(argv, {"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + socketName_},
                          timeout);
    }

    // Everything weston has printed so far (for failure messages).
    std::string log() const { return detail::wholeFile(logFd_); }

    // Stops the compositor and every process of its group, waits for it and removes its runtime
    // directory; safe to call more than once.
    void stop() {
        restoreEnvironment();
        if (pid_ > 0) {
            // The whole group: a compositor that hangs, and anything it started that outlives
            // it, are killed after the grace period.
            detail::endChild(-pid_, pid_);
            pid_ = 0;
        }
        removeRuntimeDir();
        detail::closeIfOpen(logFd_);
    }

private:
    void start(const WestonOutput& output, std::chrono::milliseconds timeout) {
        std::string program = findProgram("weston");
        if (program.empty()) {
            throw std::runtime_error("WestonServer: weston is not installed");
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string dirTemplate = std::string(tmp && *tmp ? tmp : P_tmpdir) + "/travik-weston-XXXXXX";
        std::vector<char> dirName(dirTemplate.begin(), dirTemplate.end());
        dirName.push_back('\0');
        if (!::mkdtemp(dirName.data()) || ::chmod(dirName.data(), 0700) != 0) {
            throw std::runtime_error("WestonServer: cannot create " + dirTemplate + ": " +
                                     std::strerror(errno));
        }
        runtimeDir_ = dirName.data();
        socketName_ = "travik-weston";

        std::string logName = runtimeDir_ + "/weston.log";
        logFd_ = ::open(logName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (logFd_ < 0) {
            const std::string why = std::strerror(errno);
            removeRuntimeDir();
            throw std::runtime_error("WestonServer: cannot create " + logName + ": " + why);
        }
        // Read through the descriptor only, so the directory empties as the compositor stops.
        ::unlink(logName.c_str());

        // kiosk-shell starts no helper client (desktop-shell would launch its panel);
        // --no-config keeps a weston.ini of the machine out; --idle-time=0 never blanks.
        std::vector<std::string> argv = {program,
                                         "--backend=headless-backend.so",
                                         "--socket=" + socketName_,
                                         "--width=" + std::to_string(output.width),
                                         "--height=" + std::to_string(output.height),
                                         "--scale=" + std::to_string(output.scale),
                                         "--transform=" + output.transform,
                                         "--shell=kiosk-shell.so",
                                         "--no-config",
                                         "--idle-time=0"};
        std::vector<std::string> envTexts =
            detail::environmentWith({"XDG_RUNTIME_DIR=" + runtimeDir_});
        detail::CStrings args(argv);
        detail::CStrings env(envTexts);
        pid_t parent = ::getpid();
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) {
                _exit(1);
            }
            int devNull = ::open("/dev/null", O_RDONLY);
            if (devNull >= 0) {
                ::dup2(devNull, 0);
            }
            ::dup2(logFd_, 1);
            ::dup2(logFd_, 2);
            ::execve(args.pointers[0], args.pointers.data(), env.pointers.data());
            _exit(127);
        }
        if (pid < 0) {
            const std::string why = std::strerror(errno);
            stop();
            throw std::runtime_error("WestonServer: fork: " + why);
        }
        pid_ = pid;
        // Both sides set the group, so that stop() finds it whichever runs first.
        ::setpgid(pid_, pid_);

        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!accepts()) {
            // Not reaped here: stop() ends the group first, then reaps.
            siginfo_t info = {};
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_) {
                const std::string printed = log();
                stop();
                throw std::runtime_error("WestonServer: weston exited before it was ready: " +
                                         printed);
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                const std::string printed = log();
                stop();
                throw std::runtime_error("WestonServer: weston did not start: " + printed);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Whether a client can connect to the socket now.
    bool accepts() const {
        const std::string path = runtimeDir_ + "/" + socketName_;
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            return false;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        const bool connected =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    // Removes what weston leaves in its runtime directory (the socket, its lock) and the
    // directory itself.
    void removeRuntimeDir() {
        if (runtimeDir_.empty()) {
            return;
        }
        if (DIR* dir = ::opendir(runtimeDir_.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    ::unlink((runtimeDir_ + "/" + name).c_str());
                }
            }
            ::closedir(dir);
        }
        ::rmdir(runtimeDir_.c_str());
        runtimeDir_.clear();
    }

    pid_t pid_ = 0;
    std::string runtimeDir_;
    std::string socketName_;
    int logFd_ = -1;  // what weston prints (stdout and stderr)
    std::optional<ScopedEnvironment> runtime_;
    std::optional<ScopedEnvironment> display_;
};

}  // namespace travik::test

#endif
