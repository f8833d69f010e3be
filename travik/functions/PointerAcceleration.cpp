/*
 * Builds, configures and frees the emulated devices, and holds the scheme table with the
 * lightweight routine. createDevice allocates the records, then InitPointerAccelerationScheme
 * copies a table entry into the device's own acceleration record, so per-device state never
 * touches the shared table. Events then change the counts in place, and the remainders on the
 * device link one event to the next.
 */
#include "travik/functions/PointerAcceleration.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <new>

#include "travik/functions/PredictableAcceleration.h"
#include "travik/functions/SaturatingConversionsPrivate.h"

namespace travik {

// The lookup stops only at a negative number, so new entries belong before the last one.
const AccelerationSchemeRec pointerAccelerationScheme[4] = {
    {0, nullptr, nullptr, nullptr},
    {1, acceleratePointerPredictable, nullptr, AccelerationDefaultCleanup},
    {2, acceleratePointerLightweight, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr},
};

// Keeps the sign in the remainder: 2.75 gives 2 and 0.75, -2.75 gives -2 and -0.75.
int truncateWithRemainder(float r, float* remainder) {
    return detail::wholeWithRemainder(r, std::trunc(r), remainder);
}

int roundWithRemainder(float r, float* remainder) {
    // nearbyint follows the rounding mode, which is to nearest, ties to even.
    return detail::wholeWithRemainder(r, std::nearbyint(r), remainder);
}

_DeviceIntRec* createDevice(int num, int den, int threshold, int scheme, int profile, float cm,
                            float ca, float ma) {
    _DeviceIntRec* device = new _DeviceIntRec{};
    // Starts as a no-op record without cleanup, which the scheme setup needs to find and which
    // stays in place if it fails.
    device->acceleration = new AccelerationSchemeRec{0, nullptr, nullptr, nullptr};
    device->control = new PointerControlRec{num, den, threshold};
    device->xRemainder = 0;
    device->yRemainder = 0;

    if (!InitPointerAccelerationScheme(device, scheme)) {
        std::cerr << "XorgFunction: InitPointerAccelerationScheme failed" << std::endl;
        return device;
    }
    // Null for schemes 0 and 2, which therefore ignore profile, cm, ca and ma. This must follow
    // the scheme setup, whose defaults it overwrites.
    if (_DeviceVelocityRec* velocity = GetDevicePredictableAccelData(device)) {
        // An unavailable profile keeps the classic one.
        SetAccelerationProfile(velocity, profile);
        velocity->velocityScaling = cm;
        velocity->constantAcceleration = ca;
        velocity->minimumAcceleration = ma;
    }
    return device;
}

void destroyDevice(_DeviceIntRec* device) {
    if (!device) return;
    // Cleanup reads the acceleration record, so it has to run before the deletes.
    if (device->acceleration && device->acceleration->cleanupRoutine)
        device->acceleration->cleanupRoutine(device);
    delete device->control;
    delete device->acceleration;
    delete device;
}

bool InitPointerAccelerationScheme(_DeviceIntRec* device, int scheme) {
    if (!device->acceleration) return false;
    const AccelerationSchemeRec* chosen = nullptr;
    for (const AccelerationSchemeRec* entry = pointerAccelerationScheme; entry->number >= 0;
         ++entry) {
        if (entry->number == scheme) {
            chosen = entry;
            break;
        }
    }
    // Returning before the cleanup leaves the current scheme working when the number is unknown.
    if (!chosen) return false;

    if (device->acceleration->cleanupRoutine) device->acceleration->cleanupRoutine(device);

    if (chosen->number == 1) {
        _DeviceVelocityRec* velocity = new (std::nothrow) _DeviceVelocityRec();
        if (!velocity) return false;
        InitVelocityData(velocity);
        if (!velocity->trackers) {  // the tracker ring could not be allocated
            FreeVelocityData(velocity);
            delete velocity;
            return false;
        }
        *device->acceleration = *chosen;
        // Set after the copy, which would overwrite it with the table's null.
        device->acceleration->schemeData = velocity;
        InitializePredictableAccelerationProperties(device);
        return true;
    }
    *device->acceleration = *chosen;
    device->acceleration->schemeData = nullptr;
    return true;
}

void acceleratePointerLightweight(_DeviceIntRec* device, int first, int count, int* values,
                                  int) {
    if (count == 0 || !values) return;
    if (first > 1) return;  // neither x nor y among the values
    const bool hasX = first == 0;
    // y sits at index 1 - first: with first 0 it needs two values, with first 1 it is values[0].
    const bool hasY = count >= 2 - first;
    const int dx = hasX ? values[0] : 0;
    const int dy = hasY ? values[1 - first] : 0;

    const PointerControlRec* control = device->control;
    // A den of 0 would make the factor infinite: acceleration stays off, as
    // for a num of 0.
    if ((dx == 0 && dy == 0) || !control || control->num == 0 || control->den == 0) return;

    if (control->threshold != 0) {
        // In 64 bits: |INT_MIN| does not fit an int.
        const int64_t distance = std::llabs(static_cast<int64_t>(dx)) +
                                 std::llabs(static_cast<int64_t>(dy));
        // Short motions leave both counts and remainders untouched.
        if (distance < control->threshold) return;
        const float num = static_cast<float>(control->num);
        const float den = static_cast<float>(control->den);
        // With 3/2 and threshold 4, a dx of 5 gives 7.5, so 7 with 0.5 carried; the next 5 gives
        // 8.
        if (hasX)
            values[0] = truncateWithRemainder(static_cast<float>(dx) * num / den +
                                                  device->xRemainder,
                                              &device->xRemainder);
        if (hasY)
            values[1 - first] = truncateWithRemainder(static_cast<float>(dy) * num / den +
                                                          device->yRemainder,
                                                      &device->yRemainder);
        return;
    }

    // Without a threshold the factor grows with the distance:
    // (dx^2 + dy^2)^((num/den - 1) / 4).
    const float acceleration = static_cast<float>(control->num) / control->den;
    const float fdx = static_cast<float>(dx);
    const float fdy = static_cast<float>(dy);
    const float squares = fdx * fdx + fdy * fdy;
    // For num/den 3 and (3, 4), squares is 25 and the exponent 0.5, so the factor is 5 and the
    // result (15, 20). A ratio of 1 gives exponent 0 and factor 1. squares is never 0 here, so a
    // negative exponent stays finite.
    const float exponent = static_cast<float>((acceleration - 1.0) * 0.5 * 0.5);
    const float mult = static_cast<float>(
        std::pow(static_cast<double>(squares), static_cast<double>(exponent)));
    // An axis without motion is skipped, keeping its remainder for its next movement.
    if (hasX && dx != 0)
        values[0] = truncateWithRemainder(fdx * mult + device->xRemainder, &device->xRemainder);
    if (hasY && dy != 0)
        values[1 - first] =
            truncateWithRemainder(fdy * mult + device->yRemainder, &device->yRemainder);
}

}  // namespace travik
