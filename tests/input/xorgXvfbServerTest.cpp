// The private X server fixture itself: it starts, serves clients, restores DISPLAY and leaves no
// process behind; a server that cannot start is reported with what it printed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XvfbServer.h"

using travik::test::runCommand;
using travik::test::ScopedEnvironment;
using travik::test::XvfbServer;

namespace {

std::optional<std::string> displayVariable() {
    const char* value = std::getenv("DISPLAY");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(XvfbServer, ServesClientsAndStopsWithoutATrace) {
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    ScopedEnvironment outer("DISPLAY", std::string(":outer"));
    pid_t pid = 0;
    {
        XvfbServer server;
        pid = server.pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(server.displayName().rfind(':', 0), 0u) << server.displayName();

        // run() targets this server whatever DISPLAY says; the server offers XInputExtension
        // and RANDR.
        travik::test::CommandResult xinput = server.run({"xinput", "list", "--name-only"});
        EXPECT_EQ(xinput.exitStatus, 0) << xinput.err;
        EXPECT_NE(xinput.out.find("Virtual core pointer\n"), std::string::npos) << xinput.out;
        travik::test::CommandResult xset = server.run({"xset", "q"});
        EXPECT_EQ(xset.exitStatus, 0) << xset.err;
        EXPECT_NE(xset.out.find("Pointer Control:"), std::string::npos) << xset.out;

        server.exportDisplay();
        EXPECT_EQ(displayVariable(), server.displayName());
        server.exportDisplay();  // twice: still restores the first value
        server.restoreDisplay();
        EXPECT_EQ(displayVariable(), std::string(":outer"));
        server.exportDisplay();
    }
    // The destructor restored DISPLAY and reaped the server.
    EXPECT_EQ(displayVariable(), std::string(":outer"));
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(XvfbServer, ReportsAServerThatCannotStart) {
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    try {
        XvfbServer server({"-no-such-option"});
        FAIL() << "started with a bad option on " << server.displayName();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("-no-such-option"), std::string::npos) << e.what();
    }
}

TEST(RunCommand, CapturesBothStreamsAndTheExitStatus) {
    travik::test::CommandResult result =
        runCommand({"sh", "-c", "echo out; echo \"$TRAVIK_PROBE\" >&2; exit 3"},
                   {"TRAVIK_PROBE=err"});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.out, "out\n");
    EXPECT_EQ(result.err, "err\n");

    EXPECT_EQ(runCommand({"travik-no-such-program"}).exitStatus, 127);
    EXPECT_EQ(runCommand({"sleep", "10"}, {}, std::chrono::milliseconds(100)).exitStatus, -1);
}

}  // namespace
