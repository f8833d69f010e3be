// Native methods of org.dararuduv.DisplayDevice: a Java object wraps one
// DisplayDevice, whose address it keeps in its field "nativeHandle".

#include "org_dararuduv_DisplayDevice.h"
#include "travik/java/JNISupportPrivate.h"
#include "travik/output/DisplayDevice.h"

using travik::DisplayDevice;
using namespace travik::detail::jni;

namespace {

const char* const kClass = "DisplayDevice";

DisplayDevice* display(JNIEnv* env, jobject self) {
    return requireHandle<DisplayDevice>(env, self, kClass);
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_org_dararuduv_DisplayDevice_initDisplayDevice(JNIEnv* env, jobject,
                                                                            jstring uri,
                                                                            jboolean strict) {
    return guarded(env, "DisplayDevice.initDisplayDevice", jlong(0), [&] {
        return toHandle(DisplayDevice::create(
            toUtf8(env, uri), strict ? travik::URICheck::strict : travik::URICheck::lenient));
    });
}

JNIEXPORT void JNICALL Java_org_dararuduv_DisplayDevice_releaseDisplayDevice(JNIEnv* env,
                                                                              jobject self) {
    guardedVoid(env, "DisplayDevice.releaseDisplayDevice",
                [&] { delete getHandle<DisplayDevice>(env, self, kClass); });
}

JNIEXPORT jdouble JNICALL Java_org_dararuduv_DisplayDevice_getResolution(JNIEnv* env,
                                                                         jobject self) {
    return guarded(env, "DisplayDevice.getResolution", jdouble(0), [&] {
        return display(env, self)->getResolution(nullptr, nullptr, nullptr);
    });
}

JNIEXPORT jdouble JNICALL Java_org_dararuduv_DisplayDevice_getRefreshRate(JNIEnv* env,
                                                                          jobject self) {
    return guarded(env, "DisplayDevice.getRefreshRate", jdouble(0),
                   [&] { return display(env, self)->getRefreshRate(nullptr); });
}

JNIEXPORT jobject JNICALL Java_org_dararuduv_DisplayDevice_getBounds(JNIEnv* env, jobject self) {
    return guarded(env, "DisplayDevice.getBounds", jobject(nullptr), [&]() -> jobject {
        const DisplayDevice::Bounds bounds = display(env, self)->getBounds(nullptr);
        const AwtTypes& awt = awtTypes(env);
        if (!awt.rectangle) return nullptr;
        jobject rectangle = newObject(env, awt.rectangle, awt.rectangleInit);
        env->CallVoidMethod(rectangle, awt.setRect, static_cast<jdouble>(bounds.x),
                            static_cast<jdouble>(bounds.y), static_cast<jdouble>(bounds.width),
                            static_cast<jdouble>(bounds.height));
        checkPending(env);
        return rectangle;
    });
}

JNIEXPORT jobject JNICALL Java_org_dararuduv_DisplayDevice_getSize(JNIEnv* env, jobject self) {
    return guarded(env, "DisplayDevice.getSize", jobject(nullptr), [&]() -> jobject {
        const DisplayDevice::Size size = display(env, self)->getSize(nullptr);
        const AwtTypes& awt = awtTypes(env);
        if (!awt.dimension) return nullptr;
        jobject dimension = newObject(env, awt.dimension, awt.dimensionInit);
        env->CallVoidMethod(dimension, awt.setSize, static_cast<jdouble>(size.width),
                            static_cast<jdouble>(size.height));
        checkPending(env);
        return dimension;
    });
}

JNIEXPORT void JNICALL Java_org_dararuduv_DisplayDevice_setDebugLevel(JNIEnv* env, jobject self,
                                                                       jint level) {
    guardedVoid(env, "DisplayDevice.setDebugLevel",
                [&] { display(env, self)->setDebugLevel(level); });
}

JNIEXPORT jstring JNICALL Java_org_dararuduv_DisplayDevice_getURI(JNIEnv* env, jobject self) {
    return guarded(env, "DisplayDevice.getURI", jstring(nullptr),
                   [&] { return toJava(env, display(env, self)->getURI(false).asString()); });
}

}  // extern "C"
