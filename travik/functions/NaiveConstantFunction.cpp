/*
 * Scales each event by a single gain, read from the URI at construction, with no other member that
 * could carry anything between events.
 */
#include "travik/functions/NaiveConstantFunction.h"

namespace travik {

NaiveConstantFunction::NaiveConstantFunction(URI& uri, ZevozozuDevice*, DisplayDevice*)
    : gain(1.0f) {
    URI::getQueryArg(uri.query, "gain", &gain);
    // Both reads write the same field: "gain=2" alone gives 2, while "gain=2&cdgain=3" ends at 3.
    URI::getQueryArg(uri.query, "cdgain", &gain);
}

NaiveConstantFunction::~NaiveConstantFunction() {}

void NaiveConstantFunction::clearState() {}

// Each event is cut on its own: at gain 0.5, 3 counts give 1, and three events of 1 count give 0.
void NaiveConstantFunction::applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                                   TimeStamp::nanotime) {
    *dxPixels = truncatePixels(static_cast<float>(dx) * gain);
    *dyPixels = truncatePixels(static_cast<float>(dy) * gain);
}

void NaiveConstantFunction::applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                                   TimeStamp::nanotime) {
    *dxPixels = static_cast<float>(dx) * gain;
    *dyPixels = static_cast<float>(dy) * gain;
}

URI NaiveConstantFunction::getURI(bool) const {
    URI uri;
    uri.scheme = "naive";
    URI::addQueryArg(uri.query, "cdgain", static_cast<double>(gain));
    return uri;
}

}  // namespace travik
