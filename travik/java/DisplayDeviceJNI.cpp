// Native methods of org.dararuduv.DisplayDevice: a Java object wraps one
// DisplayDevice, whose address its Lifetime passes to every method but init.

#include "org_dararuduv_DisplayDevice.h"
#include "travik/java/JNISupportPrivate.h"
#include "travik/output/DisplayDevice.h"

using travik::DisplayDevice;
using namespace travik::detail::jni;

extern "C" {

// The address returned here is the Java side's only hold on the new object, which lives until
// releaseDisplayDevice deletes it. A null uri reaches create as the empty string, because toUtf8
// maps null to "". When create throws, guarded returns 0 with a Java exception pending.
JNIEXPORT jlong JNICALL Java_org_dararuduv_DisplayDevice_initDisplayDevice(JNIEnv* env, jobject,
                                                                            jstring uri,
                                                                            jboolean strict) {
    return guarded(env, "DisplayDevice.initDisplayDevice", jlong(0), [&] {
        return toHandle(DisplayDevice::create(
            toUtf8(env, uri), strict ? travik::URICheck::strict : travik::URICheck::lenient));
    });
}

// Ends the life of the object made by initDisplayDevice, so the handle must not be used again
// afterwards. A handle of 0 becomes a null pointer, and deleting that does nothing.
JNIEXPORT void JNICALL Java_org_dararuduv_DisplayDevice_releaseDisplayDevice(JNIEnv* env, jclass,
                                                                             jlong handle) {
    guardedVoid(env, "DisplayDevice.releaseDisplayDevice",
                [&] { delete fromHandle<DisplayDevice>(handle); });
}

JNIEXPORT jdouble JNICALL Java_org_dararuduv_DisplayDevice_getResolution(JNIEnv* env, jclass,
                                                                         jlong handle) {
    // The 0 returned on failure comes with a pending exception, so the Java caller gets the
    // exception and not the number.
    return guarded(env, "DisplayDevice.getResolution", jdouble(0), [&] {
        return fromHandle<DisplayDevice>(handle)->getResolution(nullptr, nullptr, nullptr);
    });
}

JNIEXPORT jdouble JNICALL Java_org_dararuduv_DisplayDevice_getRefreshRate(JNIEnv* env, jclass,
                                                                          jlong handle) {
    return guarded(env, "DisplayDevice.getRefreshRate", jdouble(0),
                   [&] { return fromHandle<DisplayDevice>(handle)->getRefreshRate(nullptr); });
}

JNIEXPORT jobject JNICALL Java_org_dararuduv_DisplayDevice_getBounds(JNIEnv* env, jclass,
                                                                     jlong handle) {
    // The lambda names its return type because its returns differ in type (nullptr and jobject),
    // which deduction would reject.
    return guarded(env, "DisplayDevice.getBounds", jobject(nullptr), [&]() -> jobject {
        const DisplayDevice::Bounds bounds = fromHandle<DisplayDevice>(handle)->getBounds(nullptr);
        const AwtTypes& awt = awtTypes(env);
        // Without java.awt.Rectangle the method returns null with no exception pending. Testing
        // the class is enough, since resolve fills in a class and its two method IDs together or
        // not at all.
        if (!awt.rectangle) return nullptr;
        jobject rectangle = newObject(env, awt.rectangle, awt.rectangleInit);
        // CallVoidMethod is variadic and converts nothing to the Java signature, so each argument
        // must already be the jdouble that setRect(DDDD) reads.
        env->CallVoidMethod(rectangle, awt.setRect, static_cast<jdouble>(bounds.x),
                            static_cast<jdouble>(bounds.y), static_cast<jdouble>(bounds.width),
                            static_cast<jdouble>(bounds.height));
        // A Java exception does not interrupt C++ code; this check turns one thrown by setRect
        // into a C++ exception, and guarded then returns null.
        checkPending(env);
        return rectangle;
    });
}

JNIEXPORT jobject JNICALL Java_org_dararuduv_DisplayDevice_getSize(JNIEnv* env, jclass,
                                                                   jlong handle) {
    return guarded(env, "DisplayDevice.getSize", jobject(nullptr), [&]() -> jobject {
        const DisplayDevice::Size size = fromHandle<DisplayDevice>(handle)->getSize(nullptr);
        const AwtTypes& awt = awtTypes(env);
        if (!awt.dimension) return nullptr;
        // newObject throws instead of returning null, so setSize below always has an object to
        // work on.
        jobject dimension = newObject(env, awt.dimension, awt.dimensionInit);
        env->CallVoidMethod(dimension, awt.setSize, static_cast<jdouble>(size.width),
                            static_cast<jdouble>(size.height));
        checkPending(env);
        return dimension;
    });
}

JNIEXPORT void JNICALL Java_org_dararuduv_DisplayDevice_setDebugLevel(JNIEnv* env, jclass,
                                                                      jlong handle, jint level) {
    guardedVoid(env, "DisplayDevice.setDebugLevel",
                [&] { fromHandle<DisplayDevice>(handle)->setDebugLevel(level); });
}

JNIEXPORT jstring JNICALL Java_org_dararuduv_DisplayDevice_getURI(JNIEnv* env, jclass,
                                                                  jlong handle) {
    return guarded(env, "DisplayDevice.getURI", jstring(nullptr), [&] {
        // The temporary URI and its text last until the end of this full expression, by which time
        // toJava has built the Java string.
        return toJava(env, fromHandle<DisplayDevice>(handle)->getURI(false).asString());
    });
}

}  // extern "C"
