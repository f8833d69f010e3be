#include "travik/functions/Xorg121Acceleration.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "travik/foundation/TimeDifferencePrivate.h"
#include "travik/functions/PredictableSchemePrivate.h"
#include "travik/functions/SaturatingConversionsPrivate.h"

namespace travik {

namespace {

const double kPi = 3.14159265358979323846;


}  // namespace

Xorg121Acceleration::Settings::Settings()
    : scheme(1),
      profile(0),
      num(2),
      den(1),
      threshold(4),
      velocityScaling(10.0),
      constantAcceleration(1.0),
      minimumAcceleration(1.0),
      trackerCount(detail::kPredictableTrackerCount),
      resetTime(detail::kPredictableResetTimeMs),
      softening(true),
      averaging(true),
      maxRelativeDifference(detail::kPredictableMaxRelativeDifference),
      maxDifference(detail::kPredictableMaxDifference),
      initialRange(detail::kPredictableInitialRange) {}

Xorg121Acceleration::Xorg121Acceleration(const Settings& settings)
    : config(settings) {
    clearState();
}

void Xorg121Acceleration::clearState() {
    Xorg121VelocityRec fresh{};
    fresh.trackerCount = config.trackerCount < 1 ? 1 : config.trackerCount;
    fresh.trackers.assign(fresh.trackerCount, Xorg121TrackerRec{0.0, 0.0, 0, 0});
    fresh.velocityScaling = config.velocityScaling;
    fresh.constantAcceleration = config.constantAcceleration;
    fresh.minimumAcceleration = config.minimumAcceleration;
    fresh.resetTime = config.resetTime;
    fresh.softening = config.softening ? 1 : 0;
    fresh.maxRelativeDifference = config.maxRelativeDifference;
    fresh.maxDifference = config.maxDifference;
    fresh.initialRange = config.initialRange;
    fresh.averaging = config.averaging;
    // The server refuses a profile it does not have (1, the device-specific
    // one, included) and keeps the one it had: the classic profile.
    fresh.profile = Xorg121Profiles::byNumber(config.profile);
    fresh.profileNumber = config.profile;
    if (!fresh.profile) {
        fresh.profile = Xorg121Profiles::Classic;
        fresh.profileNumber = 0;
    }
    record = std::move(fresh);
}

void Xorg121Acceleration::accelerate(double* dx, double* dy, int ms) {
    if (config.scheme == 1) acceleratePredictable(dx, dy, ms);
    else if (config.scheme == 2) accelerateLightweight(dx, dy);
}

double Xorg121Acceleration::computeAcceleration() const {
    // A den of 0 would make the factor undefined: acceleration is off, as
    // for a num of 0.
    if (config.num == 0 || config.den == 0) return 1.0;
    const double acceleration = static_cast<double>(config.num) / config.den;
    const double threshold = config.threshold;
    const Xorg121VelocityRec& r = record;
    return detail::averagedAcceleration(r.velocity, r.lastVelocity, r.averaging, [&](double v) {
        const double factor = r.profile(v, threshold, acceleration, r.minimumAcceleration);
        return r.minimumAcceleration > factor ? r.minimumAcceleration : factor;
    });
}

void Xorg121Acceleration::processVelocity(double dx, double dy, int ms) {
    Xorg121VelocityRec& r = record;
    r.lastVelocity = r.velocity;
    for (Xorg121TrackerRec& tracker : r.trackers) {
        tracker.dx += dx;
        tracker.dy += dy;
    }
    r.currentTracker = (r.currentTracker + 1) % r.trackerCount;
    // The direction of a real motion is that of its counts truncated toward
    // zero (whole already for a mouse).
    r.trackers[r.currentTracker] =
        Xorg121TrackerRec{0.0, 0.0, ms, direction(detail::truncateToInt(dx), detail::truncateToInt(dy))};
    const double factor = r.velocityScaling * r.constantAcceleration;
    r.velocity = detail::estimateVelocity(r, ms, factor, [](const Xorg121TrackerRec& tracker) {
        return std::sqrt(tracker.dx * tracker.dx + tracker.dy * tracker.dy);
    });
}

void Xorg121Acceleration::acceleratePredictable(double* dx, double* dy, int ms) {
    Xorg121VelocityRec& r = record;
    if (r.profileNumber == -1 && r.constantAcceleration == 1.0) return;
    const double x = *dx;
    const double y = *dy;
    // The server never sees a motion of (0, 0): nothing changes, not even the
    // last values.
    if (x == 0 && y == 0) return;

    processVelocity(x, y, ms);

    if (config.num == 0 || config.den == 0) {  // acceleration off: ca is not applied either
        r.lastDx = x;
        r.lastDy = y;
        return;
    }
    const double mult = computeAcceleration();
    if (mult == 1.0 && r.constantAcceleration == 1.0) {
        r.lastDx = x;
        r.lastDy = y;
        return;
    }
    double e = x;
    double f = y;
    if (mult > 1.0 && r.softening) {
        e = detail::softened<double>(x, r.lastDx);
        f = detail::softened<double>(y, r.lastDy);
    }
    e *= r.constantAcceleration;
    f *= r.constantAcceleration;
    // An axis that moved gets its accelerated value; one that did not stays
    // 0. (Deciding by the input rather than by e keeps "ca=0" at 0 pixels.)
    if (x != 0) *dx = mult * e;
    if (y != 0) *dy = mult * f;
    // The next event is softened against the values after softening and
    // constant acceleration.
    r.lastDx = e;
    r.lastDy = f;
}

void Xorg121Acceleration::accelerateLightweight(double* dx, double* dy) const {
    const int x = detail::truncateToInt(*dx);
    const int y = detail::truncateToInt(*dy);
    const int num = config.num;
    const int den = config.den;
    if (num == 0 || den == 0) return;  // den 0: an undefined factor, acceleration off
    if (config.threshold != 0) {
        // In 64 bits: |INT_MIN| does not fit an int.
        const int64_t distance = std::llabs(static_cast<int64_t>(x)) +
                                 std::llabs(static_cast<int64_t>(y));
        if (distance < config.threshold) return;
        if (x != 0) *dx = static_cast<double>(x) * num / den;
        if (y != 0) *dy = static_cast<double>(y) * num / den;
        return;
    }
    // Without a threshold the factor grows with the distance:
    // (dx^2 + dy^2)^((a - 1) / 2) / 2, so slow motion is slowed down (a 2/1
    // factor: 1 count gives 0.5, 4 give 8).
    const double acceleration = static_cast<double>(num) / den;
    const double squares = static_cast<double>(x) * x + static_cast<double>(y) * y;
    const double mult = std::pow(squares, (acceleration - 1.0) / 2.0) / 2.0;
    if (x != 0) *dx = mult * x;
    if (y != 0) *dy = mult * y;
}

int Xorg121Acceleration::direction(int dx, int dy) {
    return detail::cachedDirection<computeDirection>(dx, dy);
}

int Xorg121Acceleration::computeDirection(int dx, int dy) {
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) return detail::smallMotionDirection(dx, dy);
    // The angle in eighths of a turn, shifted by 10 eighths so that it is
    // positive: 10 is +x, 11 is +x+y (y grows downward), 12 is +y. It lies in
    // [6, 14], so both indices are in range.
    const double r = (std::atan2(static_cast<double>(dy), static_cast<double>(dx)) + 2.5 * kPi) /
                     (kPi / 4);
    // Within a tenth of an eighth of a principal direction both indices agree.
    const int i1 = static_cast<int>(r + 0.1) % 8;
    const int i2 = static_cast<int>(r + 0.9) % 8;
    return (1 << i1) | (1 << i2);
}

int Xorg121Acceleration::serverMilliseconds(TimeStamp::nanotime origin,
                                            TimeStamp::nanotime t) {
    return detail::millisecondsFlooredWrapping(t, origin);
}

}  // namespace travik
