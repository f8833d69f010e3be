// A build without X11: "system" is not rewritten, so the function factory refuses it and leaves
// the caller's URI as it was.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "travik/functions/TransferFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

using travik::TransferFunction;
using travik::URI;

TEST(XorgSystemSchemeUnsupported, FactoryRefusesSystem) {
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
