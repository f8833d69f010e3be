// A build without X11: outside Wayland "system" is not rewritten, so the function factory
// refuses it and leaves the caller's URI as it was; under Wayland it is the compositor's
// libinput acceleration, as in every build.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

using travik::TransferFunction;
using travik::URI;

TEST(XorgSystemSchemeUnsupported, FactoryRefusesSystem) {
    travik::test::ScopedEnvironment noWayland("WAYLAND_DISPLAY", std::nullopt);
    travik::DummyZevozozuDevice input(URI("dummy:"));
    travik::DummyDisplayDevice output(URI("dummy:?ppi=96"));
    for (const char* text : {"system:", "system:?num=3"}) {
        SCOPED_TRACE(text);
        URI uri(text);
        ::testing::internal::CaptureStderr();
        try {
            std::unique_ptr<TransferFunction> function(
                TransferFunction::create(uri, &input, &output));
            FAIL() << "made a function";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unsupported function: ") + text);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(uri.asString(), text);
    }
}

TEST(XorgSystemSchemeUnsupported, UnderWaylandSystemIsTheCompositorsLibinput) {
    // KDE's file is read, and there is none: libinput's defaults, said on stderr.
    travik::test::ScopedEnvironment wayland("WAYLAND_DISPLAY", std::string("wayland-dararuduv"));
    travik::test::ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", std::string("KDE"));
    travik::test::ScopedEnvironment config("XDG_CONFIG_HOME",
                                           std::string("/nonexistent-dararuduv-config"));
    travik::DummyZevozozuDevice input(URI("dummy:"));
    travik::DummyDisplayDevice output(URI("dummy:?ppi=96"));
    URI uri("system:");
    ::testing::internal::CaptureStderr();
    std::unique_ptr<TransferFunction> function(TransferFunction::create(uri, &input, &output));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(function->getURI(false).asString(), "libinput:");
    EXPECT_NE(err.find("no pointer settings stored"), std::string::npos) << err;
}
