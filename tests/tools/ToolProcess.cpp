/*
 * Starts a program with fork and execve and gathers what it prints while it runs. The constructor
 * prepares the argument and environment arrays, makes two pipes and gives each its own thread
 * running drain, which appends to out or err under the mutex and wakes waiters through changed.
 * The waitFor functions sleep on that condition variable, and output and error copy the text under
 * the same mutex. finish reaps the child first and joins the threads second, so the texts are
 * complete once it returns.
 */
#include "ToolProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace travik {
namespace test {

std::string toolPath(const std::string& name) {
    return std::string(TRAVIK_TEST_BUILD_DIR) + "/bin/" + name;
}

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    // An empty line in the middle is kept, while a final line feed adds no extra entry: "a\n\nb"
    // gives "a", "" and "b", but "a\n" gives only "a", because start then equals the size and the
    // loop ends.
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

ToolResult ToolProcess::run(const std::vector<std::string>& argv,
                            const std::vector<std::string>& environment,
                            std::chrono::milliseconds patience) {
    ToolProcess process(argv, environment);
    const int status = process.finish(patience);
    return ToolResult{status, process.output(), process.error()};
}

ToolProcess::ToolProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment)
    : pid(-1), openStreams(2) {
    // Everything the child needs is made before fork(): a child of a threaded process may
    // only make async-signal-safe calls.
    std::vector<std::string> envTexts;
    // An entry in environment takes the place of the inherited one of the same name. With
    // {"DISPLAY="}, an inherited "DISPLAY=:0" is dropped here and the new text is appended below,
    // so the child does not get two entries for one name.
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(environment.begin(), environment.end(),
                                          [&](const std::string& o) {
                                              return o.substr(0, o.find('=')) == name;
                                          });
        if (!replaced) envTexts.push_back(text);
    }
    envTexts.insert(envTexts.end(), environment.begin(), environment.end());
    std::vector<char*> args, env;
    // The arrays hold pointers into argv and envTexts, so neither may change before the fork.
    // execve wants a null pointer at the end of both.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : envTexts) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the pipe ends out of the started program and of other children that
    // exec; a stray write end would hold off end of file. The copies that dup2 makes on 1 and 2
    // lack the flag and survive execve.
    if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("ToolProcess: pipe failed");
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        throw std::runtime_error("ToolProcess: pipe failed");
    }
    pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        execve(args[0], args.data(), env.data());
        // Reached only when execve fails, so finish then reports 127. _exit skips the exit
        // handlers and the unflushed stdio buffers copied from the parent.
        _exit(127);
    }
    // The parent must give up its write ends, or the reads in drain would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error(std::string("ToolProcess: fork: ") + std::strerror(errno));
    }
    outReader = std::thread(&ToolProcess::drain, this, outPipe[0], &out);
    errReader = std::thread(&ToolProcess::drain, this, errPipe[0], &err);
}

ToolProcess::~ToolProcess() {
    // finish sets pid to -1, so a reaped child is not signalled here. The kill comes before the
    // joins because a reader ends only when its pipe closes.
    if (pid > 0) {
        kill(pid, SIGKILL);
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (outReader.joinable()) outReader.join();
    if (errReader.joinable()) errReader.join();
}

void ToolProcess::drain(int fd, std::string* sink) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        {
            std::lock_guard<std::mutex> lock(mutex);
            sink->append(buffer, static_cast<std::size_t>(n));
        }
        changed.notify_all();
    }
    close(fd);
    {
        std::lock_guard<std::mutex> lock(mutex);
        --openStreams;
    }
    changed.notify_all();
}

bool ToolProcess::waitFor(const std::function<bool()>& condition,
                          std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> lock(mutex);
    // Closed streams end the wait early, since no more text can come, and the condition then
    // decides the result. It runs with the mutex held, so it must read out and err directly;
    // calling output() there would lock the same mutex twice.
    return changed.wait_for(lock, patience, [&] { return condition() || openStreams == 0; }) &&
           condition();
}

bool ToolProcess::waitForOutput(const std::string& text, std::chrono::milliseconds patience) {
    return waitFor([&] { return out.find(text) != std::string::npos; }, patience);
}

bool ToolProcess::waitForError(const std::string& text, std::chrono::milliseconds patience) {
    return waitFor([&] { return err.find(text) != std::string::npos; }, patience);
}

bool ToolProcess::waitForOutputLines(std::size_t count, std::chrono::milliseconds patience) {
    return waitFor([&] { return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) >= count; },
                   patience);
}

void ToolProcess::signal(int number) {
    if (pid > 0) kill(pid, number);
}

int ToolProcess::finish(std::chrono::milliseconds patience) {
    if (pid <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    pid_t done;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool killed = false;
    if (done == 0) {
        kill(pid, SIGKILL);
        killed = true;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Cleared as soon as the child is reaped, because the system may reuse the ID: signal and the
    // destructor then do nothing, and a second finish returns -1 before it reaches the joins.
    pid = -1;
    outReader.join();
    errReader.join();
    if (killed || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string ToolProcess::output() const {
    std::lock_guard<std::mutex> lock(mutex);
    return out;
}

std::string ToolProcess::error() const {
    std::lock_guard<std::mutex> lock(mutex);
    return err;
}

}  // namespace test
}  // namespace travik
