// The emulated pointer device of the X.org acceleration emulation, its
// acceleration schemes and the lightweight (threshold) scheme routine.
//
// The emulation keeps the server's shape on purpose: a device record holding
// the active scheme record and the pointer control (num, den, threshold), a
// global table of schemes, and free routines working on plain records and
// function pointers. XorgFunction owns one device made by createDevice; an
// application or a test may make and drive devices directly.
//
// Scheme numbers: 0 no-op (no routine), 1 predictable (velocity based, see
// PredictableAcceleration.h), 2 lightweight (acceleratePointerLightweight).
//
// Scheme routines take the device, the first axis of values, the number of
// axis values, the values themselves (counts, changed in place) and the time
// of the event in whole milliseconds. Values hold count values starting at
// axis first; axis 0 is x and axis 1 is y.
//
// Nothing here locks: one device serves one caller at a time.

#ifndef TRAVIK_FUNCTIONS_POINTERACCELERATION_H
#define TRAVIK_FUNCTIONS_POINTERACCELERATION_H

namespace travik {

struct _DeviceIntRec;

// Accelerates values[0 .. count-1] (axes first ...) of device in place; ms is
// the event time in milliseconds.
typedef void (*AccelerationSchemeRoutine)(_DeviceIntRec* device, int first, int count,
                                          int* values, int ms);
// Releases the scheme data of device's acceleration record.
typedef void (*AccelerationCleanupRoutine)(_DeviceIntRec* device);

// One entry of the scheme table, and a device's copy of its active entry.
struct AccelerationSchemeRec {
    int number;                             // scheme number; -1 ends the table
    AccelerationSchemeRoutine schemeRoutine;  // may be null (no acceleration)
    void* schemeData;  // the scheme's state (a _DeviceVelocityRec for scheme 1), or null
    AccelerationCleanupRoutine cleanupRoutine;  // releases schemeData; may be null
};

// The pointer control of the device: acceleration num/den above threshold.
struct PointerControlRec {
    int num;        // acceleration numerator
    int den;        // acceleration denominator
    int threshold;  // counts (lightweight: |dx| + |dy|; predictable: a profile parameter)
};

// The emulated device. Owns its two records (delete them with destroyDevice).
struct _DeviceIntRec {
    AccelerationSchemeRec* acceleration;  // the active scheme; owned
    PointerControlRec* control;           // owned
    float xRemainder;  // fractional output counts carried to the next event, x axis
    float yRemainder;  // the same, y axis
};

// The schemes known to InitPointerAccelerationScheme, ended by number -1:
// {0, none}, {1, acceleratePointerPredictable, AccelerationDefaultCleanup},
// {2, acceleratePointerLightweight}, {-1}. Constant.
extern const AccelerationSchemeRec pointerAccelerationScheme[4];

// A new device with both remainders 0, the control (num, den, threshold) and
// the given scheme installed by InitPointerAccelerationScheme. For scheme 1
// the velocity record then gets the profile by number (an unavailable
// profile keeps the classic one) and cm, ca, ma as its velocity scaling,
// constant acceleration and minimum acceleration. An unknown scheme prints
// "XorgFunction: InitPointerAccelerationScheme failed" on the standard error
// stream and leaves the device without a scheme routine. The caller owns the
// result and releases it with destroyDevice.
_DeviceIntRec* createDevice(int num, int den, int threshold, int scheme, int profile,
                            float cm, float ca, float ma);

// Runs the device's cleanup routine (if any), then deletes its control
// record, its acceleration record and the device. A null device is ignored.
void destroyDevice(_DeviceIntRec* device);

// Installs the table entry numbered scheme into device's acceleration record,
// after running the record's current cleanup routine. Scheme 1 gets a fresh
// velocity record as its data. False when device has no acceleration record,
// scheme is not in the table, or the velocity record cannot be allocated.
bool InitPointerAccelerationScheme(_DeviceIntRec* device, int scheme);

// The lightweight scheme: when |dx| + |dy| reaches the control's threshold
// (a threshold of 0: always) the counts are multiplied by num/den (threshold
// of 0: by (dx^2 + dy^2)^((num/den - 1) / 4)), truncated toward zero, and the
// fractions carried on the device's remainders. Values stay unchanged with
// no control record, a num of 0 or a den of 0 (the factor would be
// undefined). ms is not used.
void acceleratePointerLightweight(_DeviceIntRec* device, int first, int count, int* values,
                                  int ms);

// ---- Remainder-carrying conversions shared by the scheme routines ----
// Both store r - result through remainder. A result beyond the int range is
// clamped to INT_MIN or INT_MAX and NaN gives 0; in both cases the remainder
// becomes 0, so one absurd event does not poison later ones.

// r truncated toward zero.
int truncateWithRemainder(float r, float* remainder);
// r rounded to the nearest integer, ties to even.
int roundWithRemainder(float r, float* remainder);

}  // namespace travik

#endif
