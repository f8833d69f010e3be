#include "travik/functions/SigmoidFunction.h"

#include <cmath>
#include <cstdint>
#include <iostream>

#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"

namespace travik {

namespace {

const float kDefaultMinimumGain = 1.0f;
const float kDefaultMaximumGain = 6.0f;
const float kDefaultLowSpeed = 0.05f;   // m/s
const float kDefaultHighSpeed = 0.2f;   // m/s
const double kMetresPerInch = 0.0254;

// Sum of squares in 64 bits: counts above 46340 would overflow an int. Each square is at most
// 2^62 and their sum at most 2^63 (both counts INT_MIN), which only an unsigned sum holds.
std::uint64_t squaredLength(int dx, int dy) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(dx) * dx) +
           static_cast<std::uint64_t>(static_cast<std::int64_t>(dy) * dy);
}

// Discards the remainder of an axis whose motion reverses. A last count of
// 0 (nothing seen yet) counts as negative; a count of 0 changes nothing.
void followDirection(int count, int* lastCount, float* remainder) {
    if (count == 0) return;
    const bool positive = count > 0;
    const bool lastPositive = *lastCount > 0;
    if (positive != lastPositive) *remainder = 0;
    *lastCount = count;
}

}  // namespace

SigmoidFunction::SigmoidFunction(URI& uri, ZevozozuDevice* input, DisplayDevice* output)
    : minimumGain(kDefaultMinimumGain),
      maximumGain(kDefaultMaximumGain),
      lowSpeed(kDefaultLowSpeed),
      highSpeed(kDefaultHighSpeed),
      noSubPixel(false),
      lastDx(0),
      lastDy(0),
      remainderX(0),
      remainderY(0),
      input(input),
      output(output) {
    if (uri.scheme != "sigmoid") {
        std::cerr << "SigmoidFunction warning: scheme is '" << uri.scheme
                  << "', should be 'sigmoid'" << std::endl;
    }
    URI::getQueryArg(uri.query, "nosubpix", &noSubPixel);
    URI::getQueryArg(uri.query, "gmin", &minimumGain);
    URI::getQueryArg(uri.query, "gmax", &maximumGain);
    if (minimumGain > maximumGain) std::cerr << "Error Gmin > Gmax !!!!" << std::endl;
    URI::getQueryArg(uri.query, "v1", &lowSpeed);
    URI::getQueryArg(uri.query, "v2", &highSpeed);
    if (lowSpeed > highSpeed) std::cerr << "Error V1 > V2 !!!!" << std::endl;
    clearState();
}

SigmoidFunction::~SigmoidFunction() {}

void SigmoidFunction::clearState() {
    lastDx = 0;
    lastDy = 0;
    remainderX = 0;
    remainderY = 0;
}

float SigmoidFunction::rampSlope() const {
    return (maximumGain - minimumGain) / (highSpeed - lowSpeed);
}

void SigmoidFunction::applyi(int dx, int dy, int* dxPixels, int* dyPixels,
                             TimeStamp::nanotime) {
    followDirection(dx, &lastDx, &remainderX);
    followDirection(dy, &lastDy, &remainderY);

    // Single precision, with the roundings that the results depend on to the last bit: the
    // speed goes through double and is rounded to float after the metres and again after the
    // frequency; k = gain * ppi / cpi is formed in double and rounded to float; then per axis
    // f = d * k + remainder, output floor(f), remainder f - output.
    const float distance = std::sqrt(static_cast<float>(squaredLength(dx, dy)));  // counts
    const double cpi = input->getResolution();
    const double hz = input->getUpdateFrequency();
    const float metres = static_cast<float>(distance / cpi * kMetresPerInch);
    const float speed = static_cast<float>(metres * hz);  // m/s

    // When lowSpeed >= highSpeed the ramp is never reached: no division by 0.
    float gain;
    if (speed <= lowSpeed) gain = minimumGain;
    else if (speed >= highSpeed) gain = maximumGain;
    else gain = rampSlope() * (speed - lowSpeed) + minimumGain;

    const double ppi = output->getResolution();
    const float k = static_cast<float>(gain * ppi / input->getResolution());

    float remainder;
    const float fx = static_cast<float>(dx) * k + remainderX;
    *dxPixels = floorPixels(fx, &remainder);  // 0 and no remainder when fx is not finite
    if (!noSubPixel) remainderX = remainder;
    const float fy = static_cast<float>(dy) * k + remainderY;
    *dyPixels = floorPixels(fy, &remainder);
    if (!noSubPixel) remainderY = remainder;
}

void SigmoidFunction::applyd(int dx, int dy, double* dxPixels, double* dyPixels,
                             TimeStamp::nanotime) {
    const double distance = std::sqrt(static_cast<double>(squaredLength(dx, dy)));  // counts
    const double cpi = input->getResolution();
    const double hz = input->getUpdateFrequency();
    const double speed = distance / cpi * kMetresPerInch * hz;  // m/s

    double gain;
    if (speed <= lowSpeed) gain = minimumGain;
    else if (speed >= highSpeed) gain = maximumGain;
    else gain = static_cast<double>(rampSlope()) * (speed - lowSpeed) + minimumGain;

    const double ppi = output->getResolution();
    const double k = gain * ppi / input->getResolution();
    *dxPixels = dx * k;
    *dyPixels = dy * k;
}

URI SigmoidFunction::getURI(bool expanded) const {
    URI uri;
    uri.scheme = "sigmoid";
    std::string& query = uri.query;
    if (expanded || minimumGain != kDefaultMinimumGain)
        URI::addQueryArg(query, "gmin", static_cast<double>(minimumGain));
    if (expanded || maximumGain != kDefaultMaximumGain)
        URI::addQueryArg(query, "gmax", static_cast<double>(maximumGain));
    if (expanded || lowSpeed != kDefaultLowSpeed)
        URI::addQueryArg(query, "v1", static_cast<double>(lowSpeed));
    if (expanded || highSpeed != kDefaultHighSpeed)
        URI::addQueryArg(query, "v2", static_cast<double>(highSpeed));
    if (expanded) URI::addQueryArg(query, "nosubpix", noSubPixel ? "true" : "false");
    else if (noSubPixel) URI::addQueryArg(query, "nosubpix", "true");
    return uri;
}

}  // namespace travik
