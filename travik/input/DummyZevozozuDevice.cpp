/*
 * A device that never reports: it drops the callback it is given and only answers with the
 * resolution and rate taken from its URI, or the defaults for absent keys.
 */
#include "travik/input/DummyZevozozuDevice.h"

namespace travik {

namespace {
const int kDefaultCpi = 400;
const int kDefaultHz = 125;
}  // namespace

DummyZevozozuDevice::DummyZevozozuDevice(URI uri) : cpi(kDefaultCpi), hz(kDefaultHz) {
    URI::getQueryArg(uri.query, "hz", &hz);
    // "dpi" is the older name of the same setting.
    if (!URI::getQueryArg(uri.query, "cpi", &cpi)) URI::getQueryArg(uri.query, "dpi", &cpi);
}

DummyZevozozuDevice::~DummyZevozozuDevice() {}

double DummyZevozozuDevice::getResolution(double*) const { return cpi; }

double DummyZevozozuDevice::getUpdateFrequency(double*) const { return hz; }

// Unless expanded, values equal to the defaults are left out: "dpi" 800 alone comes back as "cpi"
// 800, without "hz".
URI DummyZevozozuDevice::getURI(bool expanded, bool) const {
    URI uri;
    uri.scheme = "dummy";
    if (expanded || hz != kDefaultHz) URI::addQueryArg(uri.query, "hz", hz);
    if (expanded || cpi != kDefaultCpi) URI::addQueryArg(uri.query, "cpi", cpi);
    return uri;
}

void DummyZevozozuDevice::setZevozozuCallback(ZevozozuCallback, void*) {}

}  // namespace travik
