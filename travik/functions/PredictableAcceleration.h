// Predictable pointer acceleration (scheme 1 of the emulated device, see
// PointerAcceleration.h).
//
// For each event the velocity is estimated from a ring of motion trackers
// (displacements accumulated since each tracker started, with the time and
// direction of the motion that started it), turned into an acceleration
// factor by the current profile (AccelerationProfiles.h), averaged over the
// change of velocity, softened, and applied to the counts; the rounding
// remainders are carried on the device record.
//
// Times are whole milliseconds on a clock that may wrap around: tracker ages
// are differences modulo 2^32, as on a 32-bit clock.
//
// Velocities are counts per millisecond multiplied by velocity scaling x
// constant acceleration (10 x 1 by default).
//
// Direction masks have one bit per principal direction, 45 degrees apart, y
// growing downward: bit 0 -y, 1 +x-y, 2 +x, 3 +x+y, 4 +y, 5 -x+y, 6 -x,
// 7 -x-y. 0xff means no direction.
//
// Threads: a velocity record serves one caller at a time. GetDirection's cache
// is the only process-wide state; any thread may call it.

#ifndef TRAVIK_FUNCTIONS_PREDICTABLEACCELERATION_H
#define TRAVIK_FUNCTIONS_PREDICTABLEACCELERATION_H

#include <cstdint>

#include "travik/functions/PointerAcceleration.h"

namespace travik {

struct _DeviceVelocityRec;

// A profile: (device, record, velocity, threshold, acceleration num/den) to
// an acceleration factor.
typedef float (*AccelerationProfileFunction)(_DeviceIntRec* device,
                                             _DeviceVelocityRec* velocity, float v,
                                             float threshold, float acceleration);

// One motion tracker of the ring.
struct TrackerRec {
    int dx;         // counts accumulated since the tracker started, x
    int dy;         // the same, y
    int time;       // milliseconds at its start
    int direction;  // direction mask of the motion that started it
};

// The state of the predictable scheme. Values after InitVelocityData in
// brackets.
struct _DeviceVelocityRec {
    TrackerRec* trackers;  // ring of trackerCount trackers, owned (new[]) [16 zeroed]
    int trackerCount;      // [16]
    int currentTracker;    // index of the newest tracker [0]
    float velocity;        // current estimate [0]
    float lastVelocity;    // estimate of the previous event [0]
    int lastDx;            // input counts of the previous event, for softening [0]
    int lastDy;            // [0]
    float velocityScaling;        // multiplies every tracker velocity [10]
    float constantAcceleration;   // multiplies every tracker velocity and output [1]
    float minimumAcceleration;    // lower bound of the factor; a profile parameter [1]
    int16_t resetTime;     // ms: trackers this old or older are ignored [300]
    int16_t softening;     // non-zero: soften accelerated counts [1]
    float maxRelativeDifference;  // tolerance of the estimate [0.2]
    float maxDifference;          // tolerance of the estimate, velocity units [1.0]
    int initialRange;      // trackers up to this offset may replace the initial velocity [2]
    bool averaging;        // average the factor over the velocity change [true]
    AccelerationProfileFunction profile;                // current profile [ClassicProfile]
    AccelerationProfileFunction deviceSpecificProfile;  // profile number 1 [none]
    void* profileData;     // owned, allocated with std::malloc; freed whenever the profile changes
    int profileNumber;     // number of the current profile [0]
};

// Clears the whole record (it must not own trackers yet), sets the values
// shown above, selects profile 0 and allocates 16 trackers.
void InitVelocityData(_DeviceVelocityRec* velocity);

// For count > 0: replaces the tracker array by count zeroed trackers. For
// count <= 0, or when the new array cannot be allocated, nothing changes.
void InitTrackers(_DeviceVelocityRec* velocity, int count);

// Releases the trackers and the profile data (profile -100). The record
// itself stays with the caller.
void FreeVelocityData(_DeviceVelocityRec* velocity);

// Selects a profile by number: -1 NoProfile, 0 ClassicProfile, 1 the stored
// device-specific profile (fails when none is stored), 2
// PolynomialAccelerationProfile, 3 SmoothLinearProfile, 4 SimpleSmoothProfile,
// 5 PowerProfile, 6 LinearProfile, 7 SmoothLimitedProfile, -100 no profile
// (for release). On success frees the profile data, stores the profile and
// its number and returns true; otherwise changes nothing and returns false.
bool SetAccelerationProfile(_DeviceVelocityRec* velocity, int profileNumber);

// Stores the profile used for number 1 (does not select it). Ignored for a
// null record.
void SetDeviceSpecificAccelerationProfile(_DeviceVelocityRec* velocity,
                                          AccelerationProfileFunction profile);

// The velocity record of device when its scheme routine is
// acceleratePointerPredictable; null otherwise (or for a null device).
_DeviceVelocityRec* GetDevicePredictableAccelData(_DeviceIntRec* device);

// Property stubs: the emulated device has no properties. The first is true
// when GetDevicePredictableAccelData finds data; the second is always true.
bool InitializePredictableAccelerationProperties(_DeviceIntRec* device);
bool DeletePredictableAccelerationProperties(_DeviceIntRec* device);

// Cleanup routine of scheme 1: when the scheme routine is
// acceleratePointerPredictable and data exists, clears the routine, frees the
// velocity data and the record, and clears the scheme data.
void AccelerationDefaultCleanup(_DeviceIntRec* device);

// Direction mask of (dx, dy), equal to DoGetDirection's; small motions go
// through a cache shared by every thread (entries are atomic: concurrent first
// use stores equal values). Any thread.
int GetDirection(int dx, int dy);

// Direction mask of (dx, dy), computed. Small motions (-1 <= dx <= 1, dy <= 1)
// use a fixed table; others set the bit of the principal direction within a
// tenth of 45 degrees, or the bits of the two principal directions around it.
int DoGetDirection(int dx, int dy);

// Adds (dx, dy) to every tracker, starts a new one at ms, and estimates the
// velocity from the trackers younger than the reset time that all share a
// direction, stopping at the first one that disagrees too much. Stores the
// estimate (previous one in lastVelocity) and returns true when it is 0.
bool ProcessVelocityData2D(_DeviceVelocityRec* velocity, int dx, int dy, int ms);

// The current profile's factor at v, but at least the minimum acceleration.
// A record without profile (number -100) counts as factor 1.
float BasicComputeAcceleration(_DeviceIntRec* device, _DeviceVelocityRec* velocity, float v,
                               float threshold, float acceleration);

// Scheme routine of scheme 1 (see PointerAcceleration.h for the arguments).
// The factor comes from the control's num/den and threshold; a control
// record missing or with num or den 0 leaves the values unchanged (the
// velocity estimate still runs). The outputs are rounded to the nearest
// integer, ties to even, with the remainders carried on the device.
void acceleratePointerPredictable(_DeviceIntRec* device, int first, int count, int* values,
                                  int ms);

}  // namespace travik

#endif
