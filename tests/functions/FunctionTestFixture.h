// Test support for the transfer function tests: the devices that most of them work against --
// a 400 counts-per-inch mouse at 125 Hz and a 96 pixels-per-inch display -- and functions made
// from URI texts through the factory, as applications make them. A test may change the devices'
// public parameters (mouse.cpi, display.ppi, ...) to play devices that change.
#ifndef TRAVIK_TESTS_FUNCTIONS_FUNCTIONTESTFIXTURE_H
#define TRAVIK_TESTS_FUNCTIONS_FUNCTIONTESTFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "travik/foundation/URI.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

namespace travik::test {

// Function: the class that the tests' URIs must make.
template <typename Function>
class FunctionTestFixture : public ::testing::Test {
protected:
    DummyZevozozuDevice mouse{URI("dummy:?cpi=400&hz=125")};
    DummyDisplayDevice display{URI("dummy:?ppi=96")};

    // TransferFunction::create(uri, &mouse, &display); fails the test when the result is not a
    // Function. Errors of the factory propagate.
    std::unique_ptr<TransferFunction> make(const std::string& uri) {
        std::unique_ptr<TransferFunction> function(
            TransferFunction::create(uri, &mouse, &display));
        EXPECT_NE(dynamic_cast<Function*>(function.get()), nullptr) << uri;
        return function;
    }
};

}  // namespace travik::test

#endif
