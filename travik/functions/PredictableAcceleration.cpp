#include "travik/functions/PredictableAcceleration.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <math.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "travik/functions/AccelerationProfiles.h"
#include "travik/functions/PredictableSchemePrivate.h"

namespace travik {

namespace {

// a + b clamped to the int range: a tracker fed absurd counts saturates
// instead of overflowing.
int saturatingAdd(int a, int b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

// The signed sum x + y modulo 2^32; bit 31 of wrapped is set when it
// overflowed (both operands differ in sign from the sum).
inline uint32_t modularSum(uint32_t x, uint32_t y, uint32_t& wrapped) {
    const uint32_t sum = x + y;
    wrapped |= (x ^ sum) & (y ^ sum);
    return sum;
}

// Takes the modular sums of addToTrackers again with saturation, from the
// original values, which the modular sum leaves recoverable.
void saturateTrackers(TrackerRec* trackers, int count, int dx, int dy) {
    const uint32_t ux = static_cast<uint32_t>(dx);
    const uint32_t uy = static_cast<uint32_t>(dy);
    for (int n = 0; n < count; ++n) {
        const int x = static_cast<int>(static_cast<uint32_t>(trackers[n].dx) - ux);
        const int y = static_cast<int>(static_cast<uint32_t>(trackers[n].dy) - uy);
        trackers[n].dx = saturatingAdd(x, dx);
        trackers[n].dy = saturatingAdd(y, dy);
    }
}

// Adds (dx, dy) to every tracker, saturating at the int limits. The sums
// are first taken modulo 2^32, a loop without branches that the compiler
// vectorises; only when one of them wrapped (counts near the int limits) are
// they taken again with saturation.
void addToTrackers(TrackerRec* trackers, int count, int dx, int dy) {
    const uint32_t ux = static_cast<uint32_t>(dx);
    const uint32_t uy = static_cast<uint32_t>(dy);
    uint32_t wrapped = 0;
    for (int n = 0; n < count; ++n) {
        const uint32_t x = static_cast<uint32_t>(trackers[n].dx);
        const uint32_t y = static_cast<uint32_t>(trackers[n].dy);
        trackers[n].dx = static_cast<int>(modularSum(x, ux, wrapped));
        trackers[n].dy = static_cast<int>(modularSum(y, uy, wrapped));
    }
    if (wrapped >> 31) saturateTrackers(trackers, count, dx, dy);
}

// dx^2 + dy^2 without overflow; equal to the int sum wherever that fits.
float squaredLength(int dx, int dy) {
    const uint64_t x = static_cast<uint64_t>(dx < 0 ? -static_cast<int64_t>(dx) : dx);
    const uint64_t y = static_cast<uint64_t>(dy < 0 ? -static_cast<int64_t>(dy) : dy);
    return static_cast<float>(x * x + y * y);
}

// Counts up to this magnitude keep dx^2 + dy^2 exact in single precision
// (2 * 2896^2 < 2^24), where it equals squaredLength.
const int kExactSquaresReach = 2896;

// addToTrackers for a ring of the default length, which also computes every
// tracker's velocity from its new counts, sqrt(dx^2 + dy^2) / age * factor
// (0 at age 0), into
// velocities[], in the same steps as the walk would compute each, so to the
// same bits. One loop without branches, of a fixed length, which the compiler
// vectorises and unrolls: packed square roots and divisions round as the
// scalar ones do, and all of them cost less than the walk's one at a time;
// the counts come from registers rather than from the stores just made.
// Returns false, the velocities unusable, when a sum saturated or a count is
// too large for the exact float sum of squares (the trackers are added up
// all the same).
bool addToTrackersMeasuring(TrackerRec* trackers, int dx, int dy, int ms, float factor,
                            float (&velocities)[detail::kPredictableTrackerCount]) {
    const uint32_t ux = static_cast<uint32_t>(dx);
    const uint32_t uy = static_cast<uint32_t>(dy);
    uint32_t wrapped = 0;
    // The counts shifted by the reach, as unsigned: in 0 ... 2 * reach when
    // within it. The largest of them, so that the loop has no branch.
    uint32_t widest = 0;
    // The new counts and the ages, one array each, for the packed arithmetic.
    int sumsX[detail::kPredictableTrackerCount];
    int sumsY[detail::kPredictableTrackerCount];
    int ages[detail::kPredictableTrackerCount];
    for (int n = 0; n < detail::kPredictableTrackerCount; ++n) {
        const uint32_t sumX = modularSum(static_cast<uint32_t>(trackers[n].dx), ux, wrapped);
        const uint32_t sumY = modularSum(static_cast<uint32_t>(trackers[n].dy), uy, wrapped);
        trackers[n].dx = sumsX[n] = static_cast<int>(sumX);
        trackers[n].dy = sumsY[n] = static_cast<int>(sumY);
        widest = std::max(widest, std::max(sumX + kExactSquaresReach, sumY + kExactSquaresReach));
        ages[n] = detail::millisecondClockDifference(ms, trackers[n].time);
    }
    for (int n = 0; n < detail::kPredictableTrackerCount; ++n) {
        const float x = static_cast<float>(sumsX[n]);
        const float y = static_cast<float>(sumsY[n]);
        const int age = ages[n];
        // Age 0 divides by 1 instead, no division by 0, and its velocity is
        // then cleared to +0 by a mask (a select of floats would keep a branch).
        const int divisor = age | (age == 0);
        const float v = std::sqrt(x * x + y * y) / static_cast<float>(divisor) * factor;
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof(bits));
        bits &= 0u - static_cast<uint32_t>(age != 0);
        std::memcpy(&velocities[n], &bits, sizeof(bits));
    }
    if (wrapped >> 31) {
        saturateTrackers(trackers, detail::kPredictableTrackerCount, dx, dy);
        return false;
    }
    return widest <= 2 * kExactSquaresReach;
}

}  // namespace

void InitVelocityData(_DeviceVelocityRec* velocity) {
    *velocity = _DeviceVelocityRec{};
    velocity->velocityScaling = 10.0f;
    velocity->constantAcceleration = 1.0f;
    velocity->minimumAcceleration = 1.0f;
    velocity->resetTime = detail::kPredictableResetTimeMs;
    velocity->softening = 1;
    velocity->maxRelativeDifference = static_cast<float>(detail::kPredictableMaxRelativeDifference);
    velocity->maxDifference = static_cast<float>(detail::kPredictableMaxDifference);
    velocity->initialRange = detail::kPredictableInitialRange;
    velocity->averaging = true;
    SetAccelerationProfile(velocity, 0);
    InitTrackers(velocity, detail::kPredictableTrackerCount);
}

void InitTrackers(_DeviceVelocityRec* velocity, int count) {
    if (count <= 0) return;
    TrackerRec* trackers = new (std::nothrow) TrackerRec[count]();
    if (!trackers) return;
    delete[] velocity->trackers;
    velocity->trackers = trackers;
    velocity->trackerCount = count;
}

void FreeVelocityData(_DeviceVelocityRec* velocity) {
    delete[] velocity->trackers;
    velocity->trackers = nullptr;
    SetAccelerationProfile(velocity, -100);
}

bool SetAccelerationProfile(_DeviceVelocityRec* velocity, int profileNumber) {
    AccelerationProfileFunction profile;
    switch (profileNumber) {
    case -1: profile = NoProfile; break;
    case 0: profile = ClassicProfile; break;
    case 1:
        if (!velocity->deviceSpecificProfile) return false;
        profile = velocity->deviceSpecificProfile;
        break;
    case 2: profile = PolynomialAccelerationProfile; break;
    case 3: profile = SmoothLinearProfile; break;
    case 4: profile = SimpleSmoothProfile; break;
    case 5: profile = PowerProfile; break;
    case 6: profile = LinearProfile; break;
    case 7: profile = SmoothLimitedProfile; break;
    case -100: profile = nullptr; break;
    default: return false;
    }
    std::free(velocity->profileData);
    velocity->profileData = nullptr;
    velocity->profile = profile;
    velocity->profileNumber = profileNumber;
    return true;
}

void SetDeviceSpecificAccelerationProfile(_DeviceVelocityRec* velocity,
                                          AccelerationProfileFunction profile) {
    if (velocity) velocity->deviceSpecificProfile = profile;
}

_DeviceVelocityRec* GetDevicePredictableAccelData(_DeviceIntRec* device) {
    if (device && device->acceleration &&
        device->acceleration->schemeRoutine == acceleratePointerPredictable)
        return static_cast<_DeviceVelocityRec*>(device->acceleration->schemeData);
    return nullptr;
}

bool InitializePredictableAccelerationProperties(_DeviceIntRec* device) {
    return GetDevicePredictableAccelData(device) != nullptr;
}

bool DeletePredictableAccelerationProperties(_DeviceIntRec*) {
    return true;
}

void AccelerationDefaultCleanup(_DeviceIntRec* device) {
    AccelerationSchemeRec* scheme = device->acceleration;
    if (scheme && scheme->schemeRoutine == acceleratePointerPredictable && scheme->schemeData) {
        scheme->schemeRoutine = nullptr;
        _DeviceVelocityRec* velocity = static_cast<_DeviceVelocityRec*>(scheme->schemeData);
        FreeVelocityData(velocity);
        delete velocity;
        scheme->schemeData = nullptr;
        DeletePredictableAccelerationProperties(device);
    }
}

int GetDirection(int dx, int dy) {
    return detail::cachedDirection<DoGetDirection>(dx, dy);
}

int DoGetDirection(int dx, int dy) {
    // The lower bound of dy is missing on purpose: (0, -5) is a small motion.
    if (dx >= -1 && dx <= 1 && dy <= 1) return detail::smallMotionDirection(dx, dy);
    // The angle in eighths of a turn, shifted by 10 eighths so that it is
    // positive: 10 is +x, 11 is +x+y (y grows downward), 12 is +y.
    const float angle = atan2f(static_cast<float>(dy), static_cast<float>(dx));
    const float r = static_cast<float>((angle + 7.853981633974483) / 0.7853981633974483);
    // Within a tenth of an eighth of a principal direction both indices agree.
    const int i1 = static_cast<int>(r + 0.1) % 8;
    const int i2 = static_cast<int>(r + 0.9) % 8;
    if (i1 < 0 || i1 > 7 || i2 < 0) return 0xff;
    return (1 << i1) | (1 << i2);
}

bool ProcessVelocityData2D(_DeviceVelocityRec* velocity, int dx, int dy, int ms) {
    velocity->lastVelocity = velocity->velocity;

    const int count = velocity->trackerCount;
    TrackerRec* trackers = velocity->trackers;
    if (count <= 0 || !trackers) {  // a record whose trackers could not be allocated
        velocity->velocity = 0;
        return true;
    }
    const float factor = velocity->velocityScaling * velocity->constantAcceleration;
    float velocities[detail::kPredictableTrackerCount];
    const bool measured = count == detail::kPredictableTrackerCount &&
                          addToTrackersMeasuring(trackers, dx, dy, ms, factor, velocities);
    if (count != detail::kPredictableTrackerCount) addToTrackers(trackers, count, dx, dy);
    // The next tracker, dividing only when the ring position is out of its range.
    const int next = velocity->currentTracker + 1;
    velocity->currentTracker =
        static_cast<unsigned>(next) < static_cast<unsigned>(count) ? next : next % count;
    TrackerRec& newest = trackers[velocity->currentTracker];
    newest.dx = 0;
    newest.dy = 0;
    newest.time = ms;
    newest.direction = GetDirection(dx, dy);

    if (count <= 1) {
        velocity->velocity = 0;
        return true;
    }

    // The velocities of the newest tracker's ring position were taken before
    // it restarted; the walk never reaches it.
    const float result =
        measured
            ? detail::walkTrackers<float>(*velocity, ms,
                                          [&](int index, int) { return velocities[index]; })
            : detail::estimateVelocity(*velocity, ms, factor, [](const TrackerRec& tracker) {
                  return std::sqrt(squaredLength(tracker.dx, tracker.dy));
              });
    velocity->velocity = result;
    return result == 0;
}

float BasicComputeAcceleration(_DeviceIntRec* device, _DeviceVelocityRec* velocity, float v,
                               float threshold, float acceleration) {
    const float factor =
        velocity->profile ? velocity->profile(device, velocity, v, threshold, acceleration)
                          : 1.0f;
    return velocity->minimumAcceleration > factor ? velocity->minimumAcceleration : factor;
}

void acceleratePointerPredictable(_DeviceIntRec* device, int first, int count, int* values,
                                  int ms) {
    _DeviceVelocityRec* velocity =
        device && device->acceleration
            ? static_cast<_DeviceVelocityRec*>(device->acceleration->schemeData)
            : nullptr;
    if (count == 0 || !values || !velocity) return;
    if (velocity->profileNumber == -1 && velocity->constantAcceleration == 1.0f) return;

    if (first > 1) {  // neither x nor y among the values
        velocity->lastDx = 0;
        velocity->lastDy = 0;
        return;
    }
    int dx = 0;
    int dy = 0;
    const bool hasX = first == 0;
    if (hasX) dx = values[0];
    const bool hasY = count >= 2 - first;
    if (hasY) dy = values[1 - first];

    if (dx == 0 && dy == 0) {
        velocity->lastDx = 0;
        velocity->lastDy = 0;
        return;
    }

    ProcessVelocityData2D(velocity, dx, dy, ms);

    const PointerControlRec* control = device->control;
    // A den of 0 would make the factor infinite: acceleration stays off, as
    // for a num of 0.
    if (control && control->num != 0 && control->den != 0) {
        const float acceleration = static_cast<float>(control->num) / control->den;
        const float threshold = static_cast<float>(control->threshold);
        const float mult = detail::averagedAcceleration(
            velocity->velocity, velocity->lastVelocity, velocity->averaging, [&](float v) {
                return BasicComputeAcceleration(device, velocity, v, threshold, acceleration);
            });

        if (!(mult == 1.0f && velocity->constantAcceleration == 1.0f)) {
            float fx = static_cast<float>(dx);
            float fy = static_cast<float>(dy);
            if (mult > 1.0f && velocity->softening) {
                fx = detail::softened<float>(dx, velocity->lastDx);
                fy = detail::softened<float>(dy, velocity->lastDy);
            }
            const float scale = velocity->constantAcceleration;
            if (hasX && dx != 0)
                values[0] = roundWithRemainder(fx * scale * mult + device->xRemainder,
                                               &device->xRemainder);
            if (hasY && dy != 0)
                values[1 - first] = roundWithRemainder(fy * scale * mult + device->yRemainder,
                                                       &device->yRemainder);
        }
    }
    velocity->lastDx = dx;
    velocity->lastDy = dy;
}

}  // namespace travik
