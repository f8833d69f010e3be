#include "travik/functions/PredictableAcceleration.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <math.h>
#include <cstdint>
#include <cstdlib>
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

// Adds (dx, dy) to every tracker, saturating at the int limits. The sums
// are first taken modulo 2^32, a loop without branches that the compiler
// vectorises; only when one of them wrapped (counts near the int limits) are
// they taken again with saturation, from the original values, which the
// modular sum leaves recoverable.
void addToTrackers(TrackerRec* trackers, int count, int dx, int dy) {
    const uint32_t ux = static_cast<uint32_t>(dx);
    const uint32_t uy = static_cast<uint32_t>(dy);
    uint32_t wrapped = 0;  // bit 31 set: some sum overflowed
    for (int n = 0; n < count; ++n) {
        const uint32_t x = static_cast<uint32_t>(trackers[n].dx);
        const uint32_t y = static_cast<uint32_t>(trackers[n].dy);
        const uint32_t sumX = x + ux;
        const uint32_t sumY = y + uy;
        // A signed sum overflows when both operands differ in sign from it.
        wrapped |= ((x ^ sumX) & (ux ^ sumX)) | ((y ^ sumY) & (uy ^ sumY));
        trackers[n].dx = static_cast<int>(sumX);
        trackers[n].dy = static_cast<int>(sumY);
    }
    if (!(wrapped >> 31)) return;
    for (int n = 0; n < count; ++n) {
        const int x = static_cast<int>(static_cast<uint32_t>(trackers[n].dx) - ux);
        const int y = static_cast<int>(static_cast<uint32_t>(trackers[n].dy) - uy);
        trackers[n].dx = saturatingAdd(x, dx);
        trackers[n].dy = saturatingAdd(y, dy);
    }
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

// The longest ring whose velocities trackerVelocities computes in one pass
// (the default ring; a longer one is walked as it goes).
const int kVelocityBatch = kPredictableTrackerCount;

// Every tracker's velocity, sqrt(dx^2 + dy^2) / age * factor (at age 0 the
// value of age 1, which the caller replaces with 0), into
// velocities[0 ... count - 1], computed in the same steps as the walk
// would compute each, so to the same bits. Loops without branches, which the
// compiler vectorises: packed square roots and divisions round as the scalar
// ones do, and all of them cost less than the walk's one at a time. False,
// with nothing computed, when a tracker's counts are too large for the exact
// float sum of squares or the ring is longer than the batch.
bool trackerVelocities(const TrackerRec* trackers, int count, int ms, float factor,
                       float* velocities) {
    if (count > kVelocityBatch) return false;
    // The counts shifted by the reach, as unsigned: in 0 ... 2 * reach when
    // within it. The largest of them, so that the loop has no branch.
    uint32_t widest = 0;
    for (int n = 0; n < count; ++n) {
        const uint32_t spanX = static_cast<uint32_t>(trackers[n].dx) + kExactSquaresReach;
        const uint32_t spanY = static_cast<uint32_t>(trackers[n].dy) + kExactSquaresReach;
        widest = std::max(widest, std::max(spanX, spanY));
    }
    if (widest > 2 * kExactSquaresReach) return false;
    for (int n = 0; n < count; ++n) {
        const float x = static_cast<float>(trackers[n].dx);
        const float y = static_cast<float>(trackers[n].dy);
        const int age = wrappingMillisecondDifference(ms, trackers[n].time);
        // Age 0 divides by 1 instead, no division by 0; the walk takes 0 for
        // its velocity.
        const int divisor = age | (age == 0);
        velocities[n] = std::sqrt(x * x + y * y) / static_cast<float>(divisor) * factor;
    }
    return true;
}

}  // namespace

void InitVelocityData(_DeviceVelocityRec* velocity) {
    *velocity = _DeviceVelocityRec{};
    velocity->velocityScaling = 10.0f;
    velocity->constantAcceleration = 1.0f;
    velocity->minimumAcceleration = 1.0f;
    velocity->resetTime = kPredictableResetTimeMs;
    velocity->softening = 1;
    velocity->maxRelativeDifference = static_cast<float>(kPredictableMaxRelativeDifference);
    velocity->maxDifference = static_cast<float>(kPredictableMaxDifference);
    velocity->initialRange = kPredictableInitialRange;
    velocity->averaging = true;
    SetAccelerationProfile(velocity, 0);
    InitTrackers(velocity, kPredictableTrackerCount);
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
    return cachedDirection<DoGetDirection>(dx, dy);
}

int DoGetDirection(int dx, int dy) {
    // The lower bound of dy is missing on purpose: (0, -5) is a small motion.
    if (dx >= -1 && dx <= 1 && dy <= 1) return smallMotionDirection(dx, dy);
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
    addToTrackers(trackers, count, dx, dy);
    velocity->currentTracker = (velocity->currentTracker + 1) % count;
    TrackerRec& newest = trackers[velocity->currentTracker];
    newest.dx = 0;
    newest.dy = 0;
    newest.time = ms;
    newest.direction = GetDirection(dx, dy);

    const float factor = velocity->velocityScaling * velocity->constantAcceleration;
    if (count <= 1) {
        velocity->velocity = 0;
        return true;
    }

    float velocities[kVelocityBatch];
    const float result =
        trackerVelocities(trackers, count, ms, factor, velocities)
            ? walkTrackers<float>(*velocity, ms,
                                  [&](int index, int age) {
                                      return age == 0 ? 0.0f : velocities[index];
                                  })
            : estimateVelocity(*velocity, ms, factor, [](const TrackerRec& tracker) {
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
        const float mult = averagedAcceleration(
            velocity->velocity, velocity->lastVelocity, velocity->averaging, [&](float v) {
                return BasicComputeAcceleration(device, velocity, v, threshold, acceleration);
            });

        if (!(mult == 1.0f && velocity->constantAcceleration == 1.0f)) {
            float fx = static_cast<float>(dx);
            float fy = static_cast<float>(dy);
            if (mult > 1.0f && velocity->softening) {
                fx = softened<float>(dx, velocity->lastDx);
                fy = softened<float>(dy, velocity->lastDy);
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
