// The "system" function against private Xvfb servers: TransferFunction::create rewrites the
// caller's URI into the "xorg" function of the server's pointer acceleration, setting that
// acceleration first when the URI asks for it.
#include "travik/functions/xorgSystemFunctionScheme.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XvfbServer.h"
#include "travik/foundation/TimeStamp.h"
#include "travik/functions/TransferFunction.h"
#include "travik/functions/XorgFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"
#include "travik/output/xorgDisplayDevice.h"
// Last: it brings in Xlib.
#include "tests/functions/xorgPointerControl.h"

using travik::DisplayDevice;
using travik::DummyDisplayDevice;
using travik::DummyZevozozuDevice;
using travik::TransferFunction;
using travik::URI;
using travik::XorgFunction;
using travik::xorgDisplayDevice;
using travik::test::PointerControl;
using travik::test::ScopedEnvironment;
using travik::test::XvfbServer;

namespace {

// What one create() did: the function (null when it threw), the error, what went to stderr.
struct Outcome {
    std::unique_ptr<TransferFunction> function;
    std::string error;
    std::string err;
};

// Each test gets a fixture of its own, and with it a fresh server, so pointer settings can't leak
// from one test to another.
class XorgSystemFunctionSchemeTest : public ::testing::Test {
protected:
    // The skip returns from SetUp and keeps the test body from running, so the tests may take
    // server_ and display_ as set.
    void SetUp() override {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        server_.emplace();
        display_ =
            std::make_unique<xorgDisplayDevice>(URI("xorgdisplay:" + server_->displayName()));
    }

    // Takes the URI by reference because create() rewrites it and the tests then inspect the
    // result.
    Outcome create(URI& uri, DisplayDevice* output) {
        Outcome outcome;
        ::testing::internal::CaptureStderr();
        // The exception is caught here so that the capture of stderr is ended on the failing path
        // too; a capture left open would disturb the next one.
        try {
            outcome.function.reset(TransferFunction::create(uri, &input_, output));
        } catch (const std::runtime_error& e) {
            outcome.error = e.what();
        }
        outcome.err = ::testing::internal::GetCapturedStderr();
        return outcome;
    }
    // Asks over a new connection, so the answer comes from the server itself and not from anything
    // the code under test remembers.
    PointerControl held() const { return travik::test::pointerControlOf(server_->displayName()); }

    // Under Wayland "system:" never asks the X server.
    ScopedEnvironment noWayland_{"WAYLAND_DISPLAY", nullptr};
    DummyZevozozuDevice input_{URI("dummy:?cpi=400&hz=125")};
    // Optional because the server may start only after the check for Xvfb. Declared before
    // display_, it is destroyed after it, so the display goes while its server still runs.
    std::optional<XvfbServer> server_;
    std::unique_ptr<xorgDisplayDevice> display_;
};

// Every case is checked four ways: the type of the function, the rewritten URI, the line on stderr
// and what the server holds afterwards.
TEST_F(XorgSystemFunctionSchemeTest, ResolvesToTheServersAcceleration) {
    struct Case {
        const char* uri;
        PointerControl before;  // what the server holds at the start
        const char* resolved;   // also the line on stderr
        PointerControl after;
    };
    // For example, den=2&thr=0 on a server at 5/3 above 9 keeps num at 5 and gives 5/2 above 0: a
    // threshold of 0 is a value, not an absent key.
    const std::vector<Case> cases = {
        // An empty query reads and changes nothing.
        {"system:", {2, 1, 4}, "xorg:?num=2&den=1&thr=4", {2, 1, 4}},
        {"system:", {5, 3, 9}, "xorg:?num=5&den=3&thr=9", {5, 3, 9}},
        // Absent keys keep the server's values.
        {"system:?num=3", {2, 1, 4}, "xorg:?num=3&den=1&thr=4", {3, 1, 4}},
        {"system:?den=2&thr=0", {5, 3, 9}, "xorg:?num=5&den=2&thr=0", {5, 2, 0}},
        {"system:?thr=7&den=4&num=6", {2, 1, 4}, "xorg:?num=6&den=4&thr=7", {6, 4, 7}},
        // Other arguments are dropped; the other members stay.
        {"system:?debugLevel=1", {5, 3, 9}, "xorg:?num=5&den=3&thr=9", {5, 3, 9}},
        {"system:classic?num=4&cm=3#note", {2, 1, 4}, "xorg:classic?num=4&den=1&thr=4#note",
         {4, 1, 4}},
        // The server's rules apply, and the URI holds what the server holds: -1 is its
        // default.
        {"system:?num=-1&thr=-1", {5, 3, 9}, "xorg:?num=2&den=3&thr=4", {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        // All cases share one server, so the state the previous one left must be overwritten
        // first.
        travik::test::setPointerControl(server_->displayName(), c.before);
        URI uri(c.uri);
        Outcome outcome = create(uri, display_.get());
        ASSERT_NE(outcome.function, nullptr) << outcome.error;
        EXPECT_NE(dynamic_cast<XorgFunction*>(outcome.function.get()), nullptr);
        EXPECT_EQ(uri.asString(), c.resolved);  // the caller's URI is rewritten
        // Compared whole, so any further output on stderr fails the case.
        EXPECT_EQ(outcome.err, std::string(c.resolved) + "\n");
        EXPECT_EQ(held(), c.after);
    }
}

// Feeds the same motion at the same times to the resolved function and to one created directly
// from the expected URI, and wants equal pixels throughout.
TEST_F(XorgSystemFunctionSchemeTest, ActsAsTheXorgFunctionOfTheResolvedUri) {
    // Differs from the server's startup values (2/1 above 4), so a function that ignored the
    // server would show.
    travik::test::setPointerControl(server_->displayName(), {3, 1, 2});
    URI uri("system:");
    Outcome outcome = create(uri, display_.get());
    ASSERT_NE(outcome.function, nullptr) << outcome.error;
    URI same("xorg:?num=3&den=1&thr=2");
    std::unique_ptr<TransferFunction> reference(TransferFunction::create(same, &input_,
                                                                         display_.get()));
    EXPECT_EQ(outcome.function->getURI(true), reference->getURI(true));
    // The clock starts at 1 s and advances 8 ms per report, which matches the 125 Hz of input_;
    // the first report is thus at 1008 ms.
    travik::TimeStamp::nanotime t = 1000 * travik::TimeStamp::one_millisecond;
    for (int dx : {1, 4, 9, 16, 9, 2}) {
        t += 8 * travik::TimeStamp::one_millisecond;
        int x = 0, y = 0, refX = 0, refY = 0;
        // Passing dx and -dx exercises both axes and both signs. Both functions must see the whole
        // sequence, as a result may depend on earlier reports.
        outcome.function->applyi(dx, -dx, &x, &y, t);
        reference->applyi(dx, -dx, &refX, &refY, t);
        EXPECT_EQ(x, refX) << "dx " << dx;
        EXPECT_EQ(y, refY) << "dx " << dx;
    }
}

// Runs two servers at once: display_ belongs to server_, while DISPLAY names the other, so a
// request sent to the wrong one changes the values that must stay.
TEST_F(XorgSystemFunctionSchemeTest, TalksToTheServerOfTheOutputDisplay) {
    XvfbServer other;
    ScopedEnvironment display("DISPLAY", other.displayName());
    DummyDisplayDevice dummy(URI("dummy:?ppi=96"));
    struct Case {
        const char* what;
        DisplayDevice* output;
        // The server expected to take the new values, and below it the one that must keep its own.
        const XvfbServer* changed;
        const XvfbServer* untouched;
    };
    // A display that is not an X display, and no display at all, mean the default display.
    const std::vector<Case> cases = {
        {"its X display", display_.get(), &*server_, &other},
        {"a dummy display", &dummy, &other, &*server_},
        {"no display", nullptr, &other, &*server_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both servers are reset, because the previous case left one of them at 7/1 above 1.
        travik::test::setPointerControl(server_->displayName(), {2, 1, 4});
        travik::test::setPointerControl(other.displayName(), {2, 1, 4});
        // Leaves out den, which must come from the addressed server: 2/1 above 4 becomes 7/1 above
        // 1.
        URI uri("system:?num=7&thr=1");
        Outcome outcome = create(uri, c.output);
        ASSERT_NE(outcome.function, nullptr) << outcome.error;
        EXPECT_EQ(uri.asString(), "xorg:?num=7&den=1&thr=1");
        // The parentheses around the expected value keep the commas in its braces from splitting
        // the macro's arguments.
        EXPECT_EQ(travik::test::pointerControlOf(c.changed->displayName()),
                  (PointerControl{7, 1, 1}));
        EXPECT_EQ(travik::test::pointerControlOf(c.untouched->displayName()),
                  (PointerControl{2, 1, 4}));
    }
}

// A refused request is not fatal: the server reports BadValue for the zero denominator, keeps 5/3
// above 9, and the function is still created from those values.
TEST_F(XorgSystemFunctionSchemeTest, RefusedValuesLeaveTheServerAndTheUriAtItsValues) {
    travik::test::setPointerControl(server_->displayName(), {5, 3, 9});
    URI uri("system:?den=0");
    Outcome outcome = create(uri, display_.get());
    ASSERT_NE(outcome.function, nullptr) << outcome.error;
    EXPECT_EQ(uri.asString(), "xorg:?num=5&den=3&thr=9");
    // Position 0 means the message comes first; the rest of its text is left open.
    EXPECT_EQ(outcome.err.find("xorgSystemPointerAcceleration: the X server refused a request: "
                               "BadValue"),
              0u)
        << outcome.err;
    // The leading newline makes sure that the resolved URI stands on a line of its own at the end.
    const std::string last = "\nxorg:?num=5&den=3&thr=9\n";
    // Without this guard the subtraction below would wrap around on a short output and substr
    // would throw.
    ASSERT_GE(outcome.err.size(), last.size());
    EXPECT_EQ(outcome.err.substr(outcome.err.size() - last.size()), last) << outcome.err;
    EXPECT_EQ(held(), (PointerControl{5, 3, 9}));
}

// Covers an unset DISPLAY and one that names no server, both for a URI that just reads and for one
// that sets a value.
TEST_F(XorgSystemFunctionSchemeTest, WithoutAServerTheUriStaysAndNothingIsWritten) {
    const std::string nowhere = travik::test::displayWithoutServer();
    DummyDisplayDevice dummy(URI("dummy:?ppi=96"));
    for (const std::optional<std::string>& display : {std::optional<std::string>(),
                                                      std::optional<std::string>(nowhere)}) {
        SCOPED_TRACE(display ? *display : "DISPLAY unset");
        ScopedEnvironment environment("DISPLAY", display);
        for (const char* text : {"system:", "system:?num=3"}) {
            URI uri(text);
            Outcome outcome = create(uri, &dummy);
            EXPECT_EQ(outcome.function, nullptr);
            EXPECT_EQ(outcome.error, "xorgSystemPointerAcceleration: can't open display");
            EXPECT_EQ(outcome.err, "");
            // The rewrite must not happen before the connection succeeds, so that the caller keeps
            // the URI it passed.
            EXPECT_EQ(uri.asString(), text);
        }
    }
    // The fixture's own server was never addressed and still has its startup values.
    EXPECT_EQ(held(), (PointerControl{2, 1, 4}));
}

}  // namespace
