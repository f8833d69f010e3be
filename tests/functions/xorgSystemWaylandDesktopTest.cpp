// "system:" under a Wayland session: the compositor runs libinput, and the desktop's own
// settings (GNOME's GSettings, KDE's kcminputrc) say how; the X server (XWayland) is never
// asked. Each case runs in a child process with its own environment: GIO reads the backend
// and the schema directories once per process, and the cases must not leave their variables
// to the other tests.
#include "travik/functions/xorgSystemFunctionScheme.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/XvfbServer.h"
#include "travik/input/DummyZevozozuDevice.h"

namespace fs = std::filesystem;
using travik::URI;

namespace {

// Checks how "system:" resolves when WAYLAND_DISPLAY is set, by comparing the rewritten URI and
// the stderr text with a table of desktops and stored settings. The fixture keeps a private
// configuration directory, and the test rewrites its GNOME keyfile and KDE file before each case.
// It then forks a child that applies the case's environment, resolves the URI and sends the result
// and its stderr back through two pipes. The parent makes all comparisons on the returned pair, so
// no environment change reaches it. The first case doubles as a probe: if GNOME's schema cannot be
// read, the whole test is skipped.
struct Outcome {
    std::string uri;  // the rewritten URI, or "threw: <message>"
    std::string err;  // what went to stderr
};

// Reads until end of file or an error, then closes fd. End of file comes only once every write end
// is closed, so the caller must close its own copy first.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    ::close(fd);
    return text;
}

// Resolves systemURI in a child process whose environment is this one's with `set` applied
// (a null value unsets the variable).
Outcome resolveInChild(const std::string& systemURI,
                       const std::vector<std::pair<std::string, const char*>>& set) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    // Empties the stdio buffers before the fork, so the child does not inherit pending output that
    // it could print a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        // Runs after the fork and before the first library call, so GIO sees these values when it
        // first reads its environment. An empty string still sets the variable; only null removes
        // it.
        for (const auto& [name, value] : set) {
            if (value) ::setenv(name.c_str(), value, 1);
            else ::unsetenv(name.c_str());
        }
        std::string result;
        // A thrown message travels through the same pipe as a URI, so an unexpected exception
        // shows up as a readable mismatch in the parent.
        try {
            travik::DummyZevozozuDevice input(URI("dummy:"));
            URI uri(systemURI);
            travik::resolveSystemFunctionScheme(uri, &input, nullptr);
            result = uri.asString();
        } catch (const std::exception& e) {
            result = std::string("threw: ") + e.what();
        }
        std::cerr.flush();
        (void)!::write(out[1], result.data(), result.size());
        ::_exit(0);  // no exit handlers: the parent's test state is not the child's
    }
    ::close(out[1]);
    ::close(err[1]);
    // Braces evaluate left to right: the result is read to its end, then stderr. Both come before
    // waitpid, because a child blocked on a full pipe would never exit.
    Outcome outcome{readAll(out[0]), readAll(err[0])};
    int status = 0;
    ::waitpid(child, &status, 0);
    // A crash in the child ends it by a signal, which would otherwise look like nothing more than
    // an empty result.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return outcome;
}

class XorgSystemWaylandDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable string rather than a literal.
        std::string pattern = (fs::temp_directory_path() / "dararuduv-wayland-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "config" / "glib-2.0" / "settings");
        fs::create_directories(root_ / "empty");
    }
    void TearDown() override {
        // root_ stays empty when mkdtemp fails, and then there is nothing to remove.
        if (!root_.empty()) fs::remove_all(root_);
    }
    // Null deletes what an earlier case left behind; removing a file that does not exist is no
    // error. The parent directory must exist already.
    void write(const fs::path& path, const char* text) {
        if (!text) {
            fs::remove(path);
            return;
        }
        std::ofstream(path) << text;
    }

    fs::path root_;
};

// The first group belongs to another device, so its 0.900 must not appear in any result. The
// expected values come from the Defaults group: -0.400, and profile 1, which resolves to "flat".
const char kKcminputrc[] =
    "[Libinput][1][2][Some Other Mouse]\n"
    "PointerAcceleration=0.900\n"
    "\n"
    "[Libinput][Defaults][Pointer]\n"
    "PointerAcceleration=-0.400\n"
    "PointerAccelerationProfile=1\n";

TEST_F(XorgSystemWaylandDesktopTest, ReadsTheDesktopsSettingsAndNeverTheXServer) {
    struct Case {
        const char* what;
        const char* desktop;       // XDG_CURRENT_DESKTOP
        bool schema;               // the installed schemas are visible
        const char* keyfile;       // GSettings' keyfile backend, null: none
        const char* kcminputrc;    // null: no file
        const char* system;
        const char* resolved;
        // Empty means that nothing at all may precede the URI on stderr.
        std::vector<const char*> mentions;  // parts of the stderr lines before the URI
    };
    // Speeds are expected with up to 17 significant digits, enough to read back the same double:
    // -0.3 becomes -0.29999999999999999, while 0.25 is exact in binary and stays short. The first
    // case must keep the schema visible and store both settings, since the probe below relies on
    // it.
    const std::vector<Case> cases = {
        {"GNOME: stored speed and profile", "GNOME", true,
         "[org/gnome/desktop/peripherals/mouse]\nspeed=0.25\naccel-profile='flat'\n", nullptr,
         "system:", "libinput:?profile=flat&speed=0.25&dpi=1000", {}},
        {"GNOME: a double written exactly", "ubuntu:GNOME", true,
         "[org/gnome/desktop/peripherals/mouse]\nspeed=-0.3\naccel-profile='adaptive'\n",
         kKcminputrc, "system:", "libinput:?profile=adaptive&speed=-0.29999999999999999&dpi=1000",
         {}},
        // The schema's defaults are not settings of the user: nothing is stored.
        {"GNOME: nothing set gives libinput's defaults and says so", "GNOME", true, nullptr,
         nullptr, "system:", "libinput:?profile=adaptive&speed=0&dpi=1000",
         {"(tried GSettings org.gnome.desktop.peripherals.mouse holds no speed or accel-profile "
          "of the user)"}},
        {"neither named, the schema installed but nothing set: KDE's file", "sway", true,
         nullptr, kKcminputrc, "system:",
         "libinput:?profile=flat&speed=-0.40000000000000002&dpi=1000", {}},
        {"GNOME: num, den and thr are not applied", "GNOME", true,
         "[org/gnome/desktop/peripherals/mouse]\nspeed=0.5\n", nullptr, "system:?num=4&thr=2",
         "libinput:?profile=adaptive&speed=0.5&dpi=1000",
         {"num, den and thr in 'system:?num=4&thr=2' cannot change the motion: the Wayland "
          "compositor accelerates with libinput; ignored"}},
        {"GNOME without the schema: defaults, KDE's file not read", "GNOME", false, nullptr,
         kKcminputrc, "system:", "libinput:?profile=adaptive&speed=0&dpi=1000",
         {"system: no pointer settings stored for the Wayland desktop \"GNOME\" (tried "
          "GSettings schema org.gnome.desktop.peripherals.mouse not installed): libinput's "
          "defaults"}},
        {"KDE: the defaults group for a device without its own", "KDE", true,
         "[org/gnome/desktop/peripherals/mouse]\nspeed=0.25\n", kKcminputrc, "system:",
         "libinput:?profile=flat&speed=-0.40000000000000002&dpi=1000", {}},
        {"KDE without a file", "KDE", true, nullptr, nullptr, "system:",
         "libinput:?profile=adaptive&speed=0&dpi=1000",
         {"\"KDE\" (tried ", "kcminputrc (no such file)): libinput's defaults"}},
        {"neither named: GNOME first, then KDE", "sway", false, nullptr, kKcminputrc,
         "system:", "libinput:?profile=flat&speed=-0.40000000000000002&dpi=1000", {}},
        {"neither named, nothing stored", "", false, nullptr, nullptr, "system:",
         "libinput:?profile=adaptive&speed=0&dpi=1000",
         {"(tried GSettings schema org.gnome.desktop.peripherals.mouse not installed; ",
          "kcminputrc (no such file))"}},
    };
    // These strings must outlive the loop body's environment list, which holds only their c_str()
    // pointers.
    const std::string config = (root_ / "config").string();
    const std::string empty = (root_ / "empty").string();
    const std::string noServer = travik::test::displayWithoutServer();
    bool probed = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(root_ / "config" / "glib-2.0" / "settings" / "keyfile", c.keyfile);
        write(root_ / "config" / "kcminputrc", c.kcminputrc);
        std::vector<std::pair<std::string, const char*>> environment = {
            {"WAYLAND_DISPLAY", "wayland-dararuduv-test"},
            // The X path would throw "can't open display" here.
            {"DISPLAY", noServer.c_str()},
            {"XDG_CURRENT_DESKTOP", c.desktop},
            {"XDG_CONFIG_HOME", config.c_str()},
            {"GSETTINGS_BACKEND", "keyfile"},
            {"GIO_USE_VFS", "local"},
            {"XDG_DATA_HOME", empty.c_str()},
        };
        // With XDG_DATA_HOME already pointing at the empty directory, these two close the
        // remaining places where GLib looks for schemas.
        if (!c.schema) {
            environment.push_back({"XDG_DATA_DIRS", empty.c_str()});
            environment.push_back({"GSETTINGS_SCHEMA_DIR", empty.c_str()});
        }
        const Outcome outcome = resolveInChild(c.system, environment);
        // Both settings are stored in this case, so any mention of GSettings means the schema was
        // not read. Later cases expect that word in their messages, so the check must run only
        // once.
        if (c.schema && !probed) {
            probed = true;
            if (outcome.err.find("GSettings") != std::string::npos)
                GTEST_SKIP() << "GNOME's mouse schema cannot be read here "
                                "(gsettings-desktop-schemas, GIO): "
                             << outcome.err;
        }
        EXPECT_EQ(outcome.uri, c.resolved);
        const std::string last = std::string(c.resolved) + "\n";
        // Stops here if the text is too short: the unsigned subtraction below would wrap and
        // substr would throw.
        ASSERT_GE(outcome.err.size(), last.size()) << outcome.err;
        EXPECT_EQ(outcome.err.substr(outcome.err.size() - last.size()), last) << outcome.err;
        const std::string before = outcome.err.substr(0, outcome.err.size() - last.size());
        if (c.mentions.empty()) {
            EXPECT_EQ(before, "");
        } else {
            // One line for the message or the warning.
            EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 1) << before;
        }
        // Searches only the text before the final URI line, so the URI itself cannot satisfy a
        // mention.
        for (const char* mention : c.mentions)
            EXPECT_NE(before.find(mention), std::string::npos) << before;
    }
}

}  // namespace
