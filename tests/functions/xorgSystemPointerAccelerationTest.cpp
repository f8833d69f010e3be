// The X server's pointer acceleration against a private Xvfb; what the server holds is read
// back through a connection of the test's own (XGetPointerControl).
#include "travik/functions/xorgSystemPointerAcceleration.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XvfbServer.h"
// Last: it brings in Xlib.
#include "tests/functions/xorgPointerControl.h"

using travik::xorgSystemPointerAcceleration;
using travik::test::PointerControl;
using travik::test::ScopedEnvironment;
using travik::test::XvfbServer;

namespace {

const char* const kCantOpen = "xorgSystemPointerAcceleration: can't open display";

// A fresh server for each test, so each begins with the X defaults and no test sees another's
// settings.
class XorgSystemPointerAccelerationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        server_.emplace();
    }
    const char* name() const { return server_->displayName().c_str(); }
    PointerControl held() const { return travik::test::pointerControlOf(server_->displayName()); }

    std::optional<XvfbServer> server_;
};

// The -7s are a marker that no test expects, so a value that get() leaves unfilled fails the
// comparison instead of passing by chance.
PointerControl getFrom(xorgSystemPointerAcceleration& acceleration) {
    PointerControl values{-7, -7, -7};
    acceleration.get(&values.num, &values.den, &values.threshold);
    return values;
}

TEST_F(XorgSystemPointerAccelerationTest, GetReadsTheServersSettings) {
    const PointerControl initial = held();
    EXPECT_EQ(initial, (PointerControl{2, 1, 4}));  // the X server's defaults
    xorgSystemPointerAcceleration acceleration(name());
    EXPECT_EQ(getFrom(acceleration), initial);

    // Changed behind the object's back by another client: the second get() must ask the server
    // again and not repeat its first answer.
    travik::test::setPointerControl(server_->displayName(), {5, 3, 9});
    EXPECT_EQ(getFrom(acceleration), (PointerControl{5, 3, 9}));
}

// One object makes all the changes in turn, so each case starts from the values of the one before.
// The row of -1s follows {1, 1, 32767}, which shows that num and threshold really return to 2 and
// 4 and are not merely left alone.
TEST_F(XorgSystemPointerAccelerationTest, SetChangesTheServerByItsRules) {
    struct Case {
        PointerControl asked;
        PointerControl held;
    };
    const std::vector<Case> cases = {
        {{3, 1, 2}, {3, 1, 2}},
        {{7, 2, 10}, {7, 2, 10}},
        {{0, 1, 0}, {0, 1, 0}},
        {{1, 1, 32767}, {1, 1, 32767}},
        // -1 asks for the server's default of that value.
        {{-1, -1, -1}, {2, 1, 4}},
        {{6, -1, 3}, {6, 1, 3}},
        // 16-bit values on the wire: 65539 arrives as 3.
        {{65539, 1, 4}, {3, 1, 4}},
    };
    xorgSystemPointerAcceleration acceleration(name());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.asked));
        acceleration.set(c.asked.num, c.asked.den, c.asked.threshold);
        // Asked through the object first: the server handles one connection's requests in order,
        // so its reply means that the set has been processed. Only then can the separate
        // connection of held() be relied on to see it.
        EXPECT_EQ(getFrom(acceleration), c.held);
        EXPECT_EQ(held(), c.held);
    }
}

// Leaving the inner block destroys the object with its request possibly still buffered; the
// destructor has to get it to the server before held() looks.
TEST_F(XorgSystemPointerAccelerationTest, SetReachesTheServerWhenDestroyedWithoutGet) {
    {
        xorgSystemPointerAcceleration acceleration(name());
        acceleration.set(3, 1, 2);
    }
    EXPECT_EQ(held(), (PointerControl{3, 1, 2}));
}

TEST_F(XorgSystemPointerAccelerationTest, RefusedValuesAreReportedAndLeaveTheServerAlone) {
    // A zero denominator, and a negative value other than -1 in each of the three places.
    const std::vector<PointerControl> refused = {{1, 0, 4}, {-5, 1, 4}, {2, -2, 4}, {2, 1, -3}};
    for (const PointerControl& values : refused) {
        SCOPED_TRACE(::testing::PrintToString(values));
        // Neither the defaults nor any refused value, so a reset or a partial change would show.
        travik::test::setPointerControl(server_->displayName(), {5, 3, 9});
        ::testing::internal::CaptureStderr();
        {
            xorgSystemPointerAcceleration acceleration(name());
            acceleration.set(values.num, values.den, values.threshold);
            // The first refusal has to be reported by now and must not disturb the values read.
            EXPECT_EQ(getFrom(acceleration), (PointerControl{5, 3, 9}));
            // A refusal that arrives at destruction is caught too.
            acceleration.set(values.num, values.den, values.threshold);
        }
        // Taken after the block so that the report made during destruction is included.
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string line =
            "xorgSystemPointerAcceleration: the X server refused a request: BadValue";
        ASSERT_EQ(err.find(line), 0u) << err;
        // Searching from position 1 skips the report found at 0, so this needs a second one: two
        // refused sets, two lines.
        EXPECT_NE(err.find(line, 1), std::string::npos) << err;
        EXPECT_EQ(held(), (PointerControl{5, 3, 9}));
    }
}

TEST_F(XorgSystemPointerAccelerationTest, NullNameMeansTheDisplayOfTheEnvironment) {
    XvfbServer other;
    ScopedEnvironment display("DISPLAY", other.displayName());
    {
        xorgSystemPointerAcceleration acceleration(nullptr);
        acceleration.set(4, 1, 1);
    }
    EXPECT_EQ(travik::test::pointerControlOf(other.displayName()), (PointerControl{4, 1, 1}));
    // The fixture's own server still has its defaults, so the change went to the server named by
    // DISPLAY alone.
    EXPECT_EQ(held(), (PointerControl{2, 1, 4}));
}

TEST_F(XorgSystemPointerAccelerationTest, RefusesAMissingDisplay) {
    const std::string nowhere = travik::test::displayWithoutServer();
    // With DISPLAY unset, a null name has no display to fall back on.
    ScopedEnvironment noDisplay("DISPLAY", std::nullopt);
    // The cast gives both list elements the type const char*, without which the loop's list type
    // could not be deduced.
    for (const char* displayName : {static_cast<const char*>(nullptr), nowhere.c_str()}) {
        SCOPED_TRACE(displayName ? displayName : "(null)");
        try {
            xorgSystemPointerAcceleration acceleration(displayName);
            FAIL() << "opened a display";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kCantOpen);
        }
    }
}

}  // namespace
