// The emulated device: the scheme table, device creation and scheme
// installation, the lightweight scheme routine and the carrying conversions.

#include "travik/functions/PointerAcceleration.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "travik/functions/AccelerationProfiles.h"
#include "travik/functions/PredictableAcceleration.h"

using namespace travik;

namespace {

// Releases through destroyDevice rather than plain delete, so the scheme's cleanup routine runs
// before the device's records go.
struct DeviceDeleter {
    void operator()(_DeviceIntRec* device) const { destroyDevice(device); }
};
using Device = std::unique_ptr<_DeviceIntRec, DeviceDeleter>;

// The 2 selects the lightweight scheme. The profile number and the three floats after it only
// matter to the predictable scheme, which keeps them in a velocity record that this one does not
// have.
Device lightweight(int num, int den, int threshold) {
    return Device(createDevice(num, den, threshold, 2, 0, 10.0f, 1.0f, 1.0f));
}

}  // namespace

TEST(PointerAccelerationTest, SchemeTable) {
    // For the real schemes the index equals the number, and an entry numbered -1 closes the table.
    // The table is shared, so its schemeData stays null; data belonging to one device hangs off
    // that device's own acceleration record.
    const AccelerationSchemeRec* table = pointerAccelerationScheme;
    EXPECT_EQ(table[0].number, 0);
    EXPECT_EQ(table[0].schemeRoutine, nullptr);
    EXPECT_EQ(table[0].cleanupRoutine, nullptr);
    EXPECT_EQ(table[1].number, 1);
    EXPECT_EQ(table[1].schemeRoutine, acceleratePointerPredictable);
    EXPECT_EQ(table[1].cleanupRoutine, AccelerationDefaultCleanup);
    EXPECT_EQ(table[2].number, 2);
    EXPECT_EQ(table[2].schemeRoutine, acceleratePointerLightweight);
    EXPECT_EQ(table[2].cleanupRoutine, nullptr);
    EXPECT_EQ(table[3].number, -1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(table[i].schemeData, nullptr);
}

TEST(PointerAccelerationTest, CreateDeviceInstallsSchemeAndSettings) {
    const struct {
        int scheme;
        AccelerationSchemeRoutine routine;
    } schemes[] = {{0, nullptr}, {1, acceleratePointerPredictable},
                   {2, acceleratePointerLightweight}};
    for (const auto& entry : schemes) {
        Device device(createDevice(3, 2, 5, entry.scheme, 0, 10.0f, 1.0f, 1.0f));
        EXPECT_EQ(device->acceleration->number, entry.scheme);
        EXPECT_EQ(device->acceleration->schemeRoutine, entry.routine);
        EXPECT_EQ(device->control->num, 3);
        EXPECT_EQ(device->control->den, 2);
        EXPECT_EQ(device->control->threshold, 5);
        EXPECT_EQ(device->xRemainder, 0.0f);
        EXPECT_EQ(device->yRemainder, 0.0f);
        // Only the predictable scheme has a velocity record; for the others the accessor must
        // return null instead of handing out foreign data.
        EXPECT_EQ(GetDevicePredictableAccelData(device.get()) != nullptr, entry.scheme == 1);
    }

    // The three floats all differ from each other and from the defaults, so swapped or ignored
    // arguments would show up below.
    Device predictable(createDevice(2, 1, 4, 1, 5, 7.5f, 0.25f, 0.5f));
    const _DeviceVelocityRec* velocity = GetDevicePredictableAccelData(predictable.get());
    ASSERT_NE(velocity, nullptr);
    EXPECT_EQ(velocity->profile, PowerProfile);
    EXPECT_EQ(velocity->profileNumber, 5);
    EXPECT_EQ(velocity->velocityScaling, 7.5f);
    EXPECT_EQ(velocity->constantAcceleration, 0.25f);
    EXPECT_EQ(velocity->minimumAcceleration, 0.5f);

    // A profile that cannot be selected keeps the classic one.
    for (int profile : {1, 8, -5}) {
        // Profile 1 needs a device-specific profile to have been stored first, and a new device
        // has none; 8 and -5 are unknown numbers.
        Device device(createDevice(2, 1, 4, 1, profile, 10.0f, 1.0f, 1.0f));
        EXPECT_EQ(GetDevicePredictableAccelData(device.get())->profile, ClassicProfile) << profile;
        EXPECT_EQ(GetDevicePredictableAccelData(device.get())->profileNumber, 0);
    }
}

TEST(PointerAccelerationTest, UnknownSchemeIsReportedAndLeavesNoRoutine) {
    // -1 is the number of the table's closing entry, so it must not be matched as if it were a
    // scheme.
    for (int scheme : {3, -1, 42}) {
        testing::internal::CaptureStderr();
        Device device(createDevice(2, 1, 4, scheme, 0, 10.0f, 1.0f, 1.0f));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "XorgFunction: InitPointerAccelerationScheme failed\n");
        // The device stays usable after the failure: it still has an acceleration record, only
        // without a routine, and its control settings are in place.
        ASSERT_NE(device->acceleration, nullptr);
        EXPECT_EQ(device->acceleration->schemeRoutine, nullptr);
        EXPECT_EQ(device->control->num, 2);
    }
}

TEST(PointerAccelerationTest, SchemeChangesReleaseAndRenewTheData) {
    Device device(createDevice(2, 1, 4, 1, 3, 10.0f, 1.0f, 1.0f));
    _DeviceVelocityRec* first = GetDevicePredictableAccelData(device.get());
    ASSERT_NE(first, nullptr);

    // An unknown scheme fails before anything is released.
    EXPECT_FALSE(InitPointerAccelerationScheme(device.get(), 9));
    // The same pointer shows that the data was kept, not released and allocated again.
    EXPECT_EQ(GetDevicePredictableAccelData(device.get()), first);

    // Leaving scheme 1 releases its velocity record, so first dangles from here on and must not be
    // dereferenced. The data pointer and cleanup routine are cleared too, which leaves
    // destroyDevice nothing to free twice.
    EXPECT_TRUE(InitPointerAccelerationScheme(device.get(), 2));
    EXPECT_EQ(device->acceleration->schemeRoutine, acceleratePointerLightweight);
    EXPECT_EQ(device->acceleration->schemeData, nullptr);
    EXPECT_EQ(device->acceleration->cleanupRoutine, nullptr);

    // Back to predictable: fresh data with the defaults (classic profile).
    EXPECT_TRUE(InitPointerAccelerationScheme(device.get(), 1));
    const _DeviceVelocityRec* renewed = GetDevicePredictableAccelData(device.get());
    ASSERT_NE(renewed, nullptr);
    // The device was created with profile 3. Changing the scheme does not bring that setting back,
    // so it would have to be selected again.
    EXPECT_EQ(renewed->profileNumber, 0);
    EXPECT_EQ(renewed->velocityScaling, 10.0f);
    EXPECT_EQ(renewed->trackerCount, 16);

    // A record not made by createDevice has no acceleration record to install a scheme in, so the
    // call must fail rather than write through a null pointer.
    _DeviceIntRec bare{};
    EXPECT_FALSE(InitPointerAccelerationScheme(&bare, 1));
}

TEST(PointerAccelerationTest, LightweightAcceleratesFromTheThreshold) {
    // num 2, den 1, threshold 4 on |dx| + |dy|.
    const struct {
        int dx, dy, outX, outY;
    } cases[] = {{3, 0, 3, 0},    {0, -3, 0, -3}, {4, 0, 8, 0},   {2, 2, 4, 4},
                 {-3, -1, -6, -2}, {-1, 3, -2, 6}, {0, 0, 0, 0},  {100, -7, 200, -14}};
    // The threshold is inclusive and applies to the sum of both axes: 2 + 2 reaches 4 and doubles,
    // while 3 alone does not. One device can serve all the cases because a factor of 2 gives whole
    // results and leaves no remainder.
    Device device = lightweight(2, 1, 4);
    for (const auto& c : cases) {
        int values[2] = {c.dx, c.dy};
        acceleratePointerLightweight(device.get(), 0, 2, values, 0);
        EXPECT_EQ(values[0], c.outX) << c.dx << "," << c.dy;
        EXPECT_EQ(values[1], c.outY) << c.dx << "," << c.dy;
    }
}

TEST(PointerAccelerationTest, LightweightCarriesTruncatedFractions) {
    // 5 * 3/2 = 7.5: 7 and 0.5 carried, then 8. Toward zero on the negative
    // side: -7 and -0.5 carried, then -8.
    Device device = lightweight(3, 2, 4);
    // The second 5 gives 7.5 + 0.5 = 8 exactly, so the remainder is back at 0 before the sign
    // changes. Halves are exact in binary, which allows the equality checks on the remainders.
    const int xs[] = {5, 5, -5, -5, -5};
    const int expected[] = {7, 8, -7, -8, -7};
    const float remainders[] = {0.5f, 0.0f, -0.5f, 0.0f, -0.5f};
    for (int i = 0; i < 5; ++i) {
        int values[2] = {xs[i], 0};
        acceleratePointerLightweight(device.get(), 0, 2, values, 0);
        EXPECT_EQ(values[0], expected[i]) << i;
        EXPECT_EQ(device->xRemainder, remainders[i]) << i;
        EXPECT_EQ(device->yRemainder, 0.0f);
    }
}

TEST(PointerAccelerationTest, LightweightWithoutThresholdGrowsWithDistance) {
    // Factor (dx^2 + dy^2)^((a - 1) / 4): with a = 2, 16^0.25 = 2 and 81^0.25 = 3.
    const struct {
        int num, den, dx, dy, outX, outY;
    } cases[] = {{2, 1, 4, 0, 8, 0},   {2, 1, 9, 0, 27, 0},  {2, 1, 1, 0, 1, 0},
                 {2, 1, 0, -9, 0, -27}, {2, 1, 3, 4, 6, 8},   {3, 1, 2, 0, 4, 0},
                 {1, 1, 7, -3, 7, -3},  {5, 2, 16, 0, 128, 0}};
    // For the motion 3,4 with a = 2 the factor is 25^0.25, about 2.236, so 6.71 and 8.94 are cut
    // to 6 and 8. With a = 5/2, 16 counts give 256^0.375 = 8 and hence 128. With a = 1 the
    // exponent is 0 and the counts pass unchanged.
    for (const auto& c : cases) {
        // A fresh device per case, since the fractions left by 3,4 would otherwise be added to the
        // next result.
        Device device = lightweight(c.num, c.den, 0);
        int values[2] = {c.dx, c.dy};
        acceleratePointerLightweight(device.get(), 0, 2, values, 0);
        EXPECT_EQ(values[0], c.outX) << c.num << "/" << c.den << " " << c.dx << "," << c.dy;
        EXPECT_EQ(values[1], c.outY) << c.num << "/" << c.den << " " << c.dx << "," << c.dy;
    }
}

TEST(PointerAccelerationTest, LightweightAxisSlotsAndMissingParts) {
    Device device = lightweight(2, 1, 4);
    int y = 5;  // y alone
    // The second argument is the axis of the first slot and the third is the number of slots, so
    // here slot 0 holds y and x counts as 0.
    acceleratePointerLightweight(device.get(), 1, 1, &y, 0);
    EXPECT_EQ(y, 10);
    int x[2] = {5, 12345};  // x alone: the next slot is not touched
    acceleratePointerLightweight(device.get(), 0, 1, x, 0);
    EXPECT_EQ(x[0], 10);
    EXPECT_EQ(x[1], 12345);
    int beyond[2] = {5, 5};  // neither axis
    acceleratePointerLightweight(device.get(), 2, 2, beyond, 0);
    EXPECT_EQ(beyond[0], 5);
    acceleratePointerLightweight(device.get(), 0, 2, nullptr, 0);
    int none[2] = {5, 5};
    acceleratePointerLightweight(device.get(), 0, 0, none, 0);
    EXPECT_EQ(none[0], 5);

    // num 0 and den 0 (an undefined factor) leave the counts alone, with or
    // without a threshold, and so does a missing control record.
    const int controls[][3] = {{0, 1, 4}, {2, 0, 4}, {2, 0, 0}, {0, 0, 0}};
    for (const auto& control : controls) {
        Device off = lightweight(control[0], control[1], control[2]);
        int values[2] = {9, -9};
        acceleratePointerLightweight(off.get(), 0, 2, values, 0);
        EXPECT_EQ(values[0], 9) << control[0] << "/" << control[1] << " thr " << control[2];
        EXPECT_EQ(values[1], -9);
        // An event that is passed through must not touch the carried fraction either.
        EXPECT_EQ(off->xRemainder, 0.0f);
    }
    delete device->control;
    // Without this, the Device deleter would release the control record a second time.
    device->control = nullptr;
    int values[2] = {9, 9};
    acceleratePointerLightweight(device.get(), 0, 2, values, 0);
    EXPECT_EQ(values[0], 9);
}

TEST(PointerAccelerationTest, LightweightSaturatesAbsurdResults) {
    const struct {
        int num, den, threshold, dx, outX;
    } cases[] = {
        {2, 1, 4, INT_MIN, INT_MIN},  // |INT_MIN| is counted without overflow
        {2, 1, 4, INT_MAX, INT_MAX},
        {INT_MAX, 1, 4, 100, INT_MAX},
        {INT_MAX, -1, 4, 100, INT_MIN},
        {INT_MAX, 1, 0, 100, INT_MAX},   // infinite factor
        {INT_MIN, 1, 0, -100, 0},        // zero factor: (100^2)^-5e8
    };
    for (const auto& c : cases) {
        // Results outside the int range clamp to its ends: 100 counts times INT_MAX give INT_MAX,
        // and with den -1 they give INT_MIN. The fraction is dropped when that happens.
        Device device = lightweight(c.num, c.den, c.threshold);
        int values[2] = {c.dx, 0};
        acceleratePointerLightweight(device.get(), 0, 2, values, 0);
        EXPECT_EQ(values[0], c.outX) << c.num << "/" << c.den << " " << c.dx;
        EXPECT_EQ(device->xRemainder, 0.0f);
        // The next ordinary event is not poisoned by the clamped one.
        device->control->num = 2;
        // The settings are changed in place on the same device, so any remainder left by the
        // extreme event would still be there. With none, 4 counts at factor 2 give exactly 8.
        device->control->den = 1;
        device->control->threshold = 4;
        values[0] = 4;
        acceleratePointerLightweight(device.get(), 0, 2, values, 0);
        EXPECT_EQ(values[0], 8);
    }
}

TEST(PointerAccelerationTest, CarryingConversions) {
    const float inf = INFINITY;
    // Within the int range, result plus remainder gives r back: 2.75 rounds to 3 with -0.25
    // carried. Ties go to the even number, so 2.5 becomes 2 but 3.5 becomes 4. Outside the range
    // the result clamps, and for NaN it is 0; in both cases the remainder is 0, so nothing huge or
    // undefined reaches the next event.
    const struct {
        float r;
        int truncated;
        float truncatedRemainder;
        int rounded;
        float roundedRemainder;
    } cases[] = {
        {2.75f, 2, 0.75f, 3, -0.25f},
        {-2.75f, -2, -0.75f, -3, 0.25f},
        {2.5f, 2, 0.5f, 2, 0.5f},
        {3.5f, 3, 0.5f, 4, -0.5f},
        {-2.5f, -2, -0.5f, -2, -0.5f},
        {-0.25f, 0, -0.25f, 0, -0.25f},
        {2147483520.0f, 2147483520, 0.0f, 2147483520, 0.0f},  // largest float below 2^31
        {-2147483648.0f, INT_MIN, 0.0f, INT_MIN, 0.0f},
        {2147483648.0f, INT_MAX, 0.0f, INT_MAX, 0.0f},
        {-3e9f, INT_MIN, 0.0f, INT_MIN, 0.0f},
        {inf, INT_MAX, 0.0f, INT_MAX, 0.0f},
        {-inf, INT_MIN, 0.0f, INT_MIN, 0.0f},
        {std::nanf(""), 0, 0.0f, 0, 0.0f},
    };
    for (const auto& c : cases) {
        // 99 is no expected remainder, so a conversion that fails to write it is caught; it is set
        // again before the second call for the same reason.
        float remainder = 99;
        EXPECT_EQ(truncateWithRemainder(c.r, &remainder), c.truncated) << c.r;
        EXPECT_EQ(remainder, c.truncatedRemainder) << c.r;
        remainder = 99;
        EXPECT_EQ(roundWithRemainder(c.r, &remainder), c.rounded) << c.r;
        EXPECT_EQ(remainder, c.roundedRemainder) << c.r;
    }
}

TEST(PointerAccelerationTest, DestroyDeviceRunsTheCleanup) {
    // A cleanup routine of our own proves it runs before the records go.
    static int cleanups = 0;
    // A static outlives the test body, so it is reset in case the test is repeated in one process.
    cleanups = 0;
    _DeviceIntRec* device = createDevice(2, 1, 4, 2, 0, 10.0f, 1.0f, 1.0f);
    // The lightweight scheme installs no cleanup routine, so nothing is displaced. The lambda must
    // capture nothing to convert to a plain function pointer, which is why the counter is static.
    device->acceleration->cleanupRoutine = [](_DeviceIntRec* d) {
        ++cleanups;
        EXPECT_NE(d->control, nullptr);
    };
    destroyDevice(device);
    EXPECT_EQ(cleanups, 1);
    // Null must be accepted and ignored.
    destroyDevice(nullptr);
}
