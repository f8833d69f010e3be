// Test support for the "system" scheme: an input device that only describes itself, so that a
// test chooses the event node ("input:/dev/input/event7") the scheme reads from its URI.
// Header-only, so that no test folder gains a translation unit without tests.
#ifndef TRAVIK_TESTS_FUNCTIONS_DESCRIBEDINPUT_H
#define TRAVIK_TESTS_FUNCTIONS_DESCRIBEDINPUT_H

#include <string>

#include "travik/foundation/URI.h"
#include "travik/input/ZevozozuDevice.h"

namespace travik::test {

class DescribedInput : public ZevozozuDevice {
public:
    explicit DescribedInput(const std::string& uri) : uri_(uri) {}
    double getResolution(double*) const override { return 400; }
    double getUpdateFrequency(double*) const override { return 125; }
    URI getURI(bool, bool) const override { return uri_; }
    void setZevozozuCallback(ZevozozuCallback, void*) override {}

private:
    URI uri_;
};

}  // namespace travik::test

#endif
