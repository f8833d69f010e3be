/*
 * Scales counts to pixels by one factor, gain times display ppi over device cpi, worked out afresh
 * on every call from the two devices' current resolutions. The integer path keeps a fraction per
 * axis between calls, which clearState drops; the double path neither reads nor changes it.
 */
#include "travik/functions/ConstantFunction.h"

#include <cmath>

#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

namespace travik {

namespace {
const float kDefaultGain = 4.0f;
}  // namespace

ConstantFunction::ConstantFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output)
    : gain(kDefaultGain),
      noSubPixel(false),
      remainderX(0),
      remainderY(0),
      input(input),
      output(output) {
    URI::getQueryArg(uri.query, "gain", &gain);
    // Both keys write the same field, so the order of these reads is what lets "cdgain" win when a
    // URI gives both.
    URI::getQueryArg(uri.query, "cdgain", &gain);
    URI::getQueryArg(uri.query, "nosubpix", &noSubPixel);
}

ConstantFunction::~ConstantFunction() {}

void ConstantFunction::clearState() {
    remainderX = 0;
    remainderY = 0;
}

void ConstantFunction::applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                              TimeStamp::nanotime) {
    // Every step in float, display first: k = (ppi * gain) / cpi, then per axis
    // f = d * k + remainder. nosubpix keeps d where |d| >= |f|; otherwise the output is floor(f)
    // and the remainder f - output.
    const float ppi = static_cast<float>(output->getResolution());
    const float cpi = static_cast<float>(input->getResolution());
    const float k = (ppi * gain) / cpi;

    const int counts[2] = {dx, dy};
    float* remainders[2] = {&remainderX, &remainderY};
    int* pixels[2] = {dxPixels, dyPixels};
    for (int axis = 0; axis < 2; ++axis) {
        const float raw = static_cast<float>(counts[axis]);
        // With ppi 100, gain 4 and cpi 1600, k is 0.25: counts of 1 give 0, 0, 0, then 1 pixel as
        // the remainder fills. A single -1 gives -1 pixel and leaves 0.75.
        const float scaled = raw * k + *remainders[axis];
        // A NaN result fails this comparison, so it reaches floorPixels even with the flag set.
        if (noSubPixel && std::fabs(raw) >= std::fabs(scaled)) {
            *pixels[axis] = counts[axis];
            *remainders[axis] = 0;
        } else {
            *pixels[axis] = floorPixels(scaled, remainders[axis]);
        }
    }
}

void ConstantFunction::applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                              TimeStamp::nanotime) {
    const double ppi = output->getResolution();
    const double cpi = input->getResolution();
    const double k = (static_cast<double>(gain) * ppi) / cpi;
    *dxPixels = dx * k;
    *dyPixels = dy * k;
}

URI ConstantFunction::getURI(bool expanded) const {
    URI uri;
    uri.scheme = "constant";
    if (expanded) {
        URI::addQueryArg(uri.query, "cdgain", static_cast<double>(gain));
        URI::addQueryArg(uri.query, "nosubpix", noSubPixel ? "true" : "false");
    } else {
        if (gain != kDefaultGain) URI::addQueryArg(uri.query, "cdgain", static_cast<double>(gain));
        if (noSubPixel) URI::addQueryArg(uri.query, "nosubpix", "true");
    }
    return uri;
}

}  // namespace travik
