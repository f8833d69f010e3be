/*
 * Plays a display from numbers alone: the URI's query fills public fields, the getters answer from
 * them at each call, and getURI writes them back as a query.
 */
#include "travik/output/DummyDisplayDevice.h"

#include "travik/output/FixedResolutionPrivate.h"

namespace travik {

DummyDisplayDevice::DummyDisplayDevice()
    : bounds{0, 0, 0, 0}, size{0, 0}, refreshRate(0), ppi(0) {}

// Delegating zeroes the fields before the query is read, so that a key that is absent leaves a
// defined value.
DummyDisplayDevice::DummyDisplayDevice(URI uri) : DummyDisplayDevice() {
    const std::string& query = uri.query;
    URI::getQueryArg(query, "hz", &refreshRate);
    URI::getQueryArg(query, "bx", &bounds.x);
    URI::getQueryArg(query, "by", &bounds.y);
    URI::getQueryArg(query, "bw", &bounds.width);
    URI::getQueryArg(query, "bh", &bounds.height);
    URI::getQueryArg(query, "w", &size.width);
    URI::getQueryArg(query, "h", &size.height);
    // "dpi" is the older name of the same setting.
    if (!URI::getQueryArg(query, "ppi", &ppi)) URI::getQueryArg(query, "dpi", &ppi);
}

DummyDisplayDevice::~DummyDisplayDevice() {}

DisplayDevice::Bounds DummyDisplayDevice::getBounds(Bounds*) { return bounds; }

DisplayDevice::Size DummyDisplayDevice::getSize(Size*) { return size; }

double DummyDisplayDevice::getResolution(double* hppi, double* vppi, double*) {
    // With ppi 110 this gives 110 for both axes; with 0 the helper calls the base class's version
    // by its qualified name, since a virtual call would return here without end.
    return detail::fixedOrComputedResolution(*this, ppi, hppi, vppi);
}

double DummyDisplayDevice::getRefreshRate(double*) { return refreshRate; }

URI DummyDisplayDevice::getURI(bool expanded) const {
    URI uri;
    uri.scheme = "dummy";
    std::string& query = uri.query;
    URI::addQueryArg(query, "hz", refreshRate);
    // Left out even when expanded, as 0 or less only means "computed". A value read from "dpi"
    // comes back as "ppi": 'dummy:?dpi=96&bw=1920' yields hz=0, ppi=96, bw=1920, bh=0.
    if (ppi > 0) URI::addQueryArg(query, "ppi", ppi);
    // "!= 0" is also true for NaN, which is thus written too.
    if (expanded || bounds.x != 0 || bounds.y != 0) {
        URI::addQueryArg(query, "bx", static_cast<double>(bounds.x));
        URI::addQueryArg(query, "by", static_cast<double>(bounds.y));
    }
    if (expanded || bounds.width != 0 || bounds.height != 0) {
        URI::addQueryArg(query, "bw", static_cast<double>(bounds.width));
        URI::addQueryArg(query, "bh", static_cast<double>(bounds.height));
    }
    if (expanded || size.width != 0 || size.height != 0) {
        URI::addQueryArg(query, "w", static_cast<double>(size.width));
        URI::addQueryArg(query, "h", static_cast<double>(size.height));
    }
    return uri;
}

}  // namespace travik
