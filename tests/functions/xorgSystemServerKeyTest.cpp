// The "server" key of the "system" function, against a private Xvfb: the rewritten "xorg" URI
// keeps it, and a query that holds nothing else does not set the X server's acceleration.
#include "travik/functions/xorgSystemFunctionScheme.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/XvfbServer.h"
#include "travik/foundation/TimeStamp.h"
#include "travik/functions/TransferFunction.h"
#include "travik/functions/XorgFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/xorgDisplayDevice.h"
// Last: it brings in Xlib.
#include "tests/functions/xorgPointerControl.h"

namespace {

// Calls of XChangePointerControl in this process, the library's included: setting the values
// that the server already holds changes nothing that a client could read back.
std::atomic<int> pointerControlChanges{0};

}  // namespace

// Interposed on Xlib's (the executable's definition comes first for the library too): counts,
// then passes the call on.
extern "C" int XChangePointerControl(Display* display, Bool doAcceleration, Bool doThreshold,
                                     int num, int den, int threshold) {
    using Function = int (*)(Display*, Bool, Bool, int, int, int);
    static const Function xlib =
        reinterpret_cast<Function>(dlsym(RTLD_NEXT, "XChangePointerControl"));
    ++pointerControlChanges;
    return xlib(display, doAcceleration, doThreshold, num, den, threshold);
}

namespace {

using travik::TransferFunction;
using travik::URI;
using travik::test::PointerControl;
using travik::test::XvfbServer;

class XorgSystemServerKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        server_.emplace();
        display_ = std::make_unique<travik::xorgDisplayDevice>(
            URI("xorgdisplay:" + server_->displayName()));
    }

    // Under Wayland "system:" never asks the X server.
    travik::test::ScopedEnvironment noWayland_{"WAYLAND_DISPLAY", nullptr};
    travik::DummyZevozozuDevice input_{URI("dummy:?cpi=400&hz=125")};
    std::optional<XvfbServer> server_;
    std::unique_ptr<travik::xorgDisplayDevice> display_;
};

TEST_F(XorgSystemServerKeyTest, ServerIsKeptAndAloneSetsNothing) {
    struct Case {
        const char* uri;
        PointerControl before;
        const char* resolved;  // also the first line on stderr
        int changes;           // XChangePointerControl calls
        PointerControl after;
        const char* warning;   // what XorgFunction adds on stderr
    };
    const char* const unknown = "XorgFunction: unknown server \"a&b\", using the older server's "
                                "routines\n";
    const std::vector<Case> cases = {
        {"system:?server=1.21", {5, 3, 9}, "xorg:?num=5&den=3&thr=9&server=1.21", 0, {5, 3, 9}, ""},
        {"system:?server=", {2, 1, 4}, "xorg:?num=2&den=1&thr=4&server=", 0, {2, 1, 4}, ""},
        {"system:?server=1.21&server=1.19", {2, 1, 4}, "xorg:?num=2&den=1&thr=4&server=1.21", 0,
         {2, 1, 4}, ""},
        // Kept as it was written, for XorgFunction to judge.
        {"system:?server=a%26b", {2, 1, 4}, "xorg:?num=2&den=1&thr=4&server=a%26b", 0, {2, 1, 4},
         unknown},
        // With other arguments the query asks for a setting, as without the key.
        {"system:?server=1.21&num=3", {2, 1, 4}, "xorg:?num=3&den=1&thr=4&server=1.21", 1,
         {3, 1, 4}, ""},
        {"system:?thr=7&server=1.21", {5, 3, 9}, "xorg:?num=5&den=3&thr=7&server=1.21", 1,
         {5, 3, 7}, ""},
        {"system:?server=1.21&debugLevel=1", {5, 3, 9}, "xorg:?num=5&den=3&thr=9&server=1.21", 1,
         {5, 3, 9}, ""},
        // Without the key nothing changed: an empty query sets nothing, any other does.
        {"system:", {5, 3, 9}, "xorg:?num=5&den=3&thr=9", 0, {5, 3, 9}, ""},
        {"system:?debugLevel=1", {5, 3, 9}, "xorg:?num=5&den=3&thr=9", 1, {5, 3, 9}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        travik::test::setPointerControl(server_->displayName(), c.before);
        pointerControlChanges = 0;
        URI uri(c.uri);
        ::testing::internal::CaptureStderr();
        std::unique_ptr<TransferFunction> function;
        try {
            function.reset(TransferFunction::create(uri, &input_, display_.get()));
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << e.what();
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(uri.asString(), c.resolved);
        EXPECT_EQ(err, std::string(c.resolved) + "\n" + c.warning);
        EXPECT_EQ(pointerControlChanges, c.changes);
        EXPECT_EQ(travik::test::pointerControlOf(server_->displayName()), c.after);
    }
}

TEST_F(XorgSystemServerKeyTest, TheResolvedFunctionRunsTheXorg121Routines) {
    // With the server at its defaults the function is 'xorg:?server=1.21': the stroke of x counts
    // 1, 1, 2, 4, 8, 8, 8 every 8 ms gives the X server 1.21's real values.
    travik::test::setPointerControl(server_->displayName(), {2, 1, 4});
    URI uri("system:?server=1.21");
    ::testing::internal::CaptureStderr();
    std::unique_ptr<TransferFunction> function(
        TransferFunction::create(uri, &input_, display_.get()));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(function->getURI(false).asString(), "xorg:?server=1.21");
    const int counts[] = {1, 1, 2, 4, 8, 8, 8};
    const double expected[] = {1, 1, 2, 4, 11.274502030959, 13.878238945757, 14.594203228576};
    for (int i = 0; i < 7; ++i) {
        double x = 0, y = 0;
        function->applyd(counts[i], 0, &x, &y, 8 * i * travik::TimeStamp::one_millisecond);
        EXPECT_NEAR(x, expected[i], 1e-12) << i;
        EXPECT_EQ(y, 0);
    }
}

}  // namespace
