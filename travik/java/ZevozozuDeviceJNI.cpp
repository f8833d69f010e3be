// Native methods of org.dararuduv.ZevozozuDevice: a Java object wraps one
// ZevozozuDevice, whose address its Lifetime passes to every method but init,
// and hears its motion reports through its method "callback" (JIII)V, called
// on the device's reader thread.
//
// The class and the method are resolved when the device is made, on the
// Java thread that makes it: on the reader thread FindClass would search
// the system class loader only and miss classes of any other loader.

#include <atomic>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

#include "org_dararuduv_ZevozozuDevice.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/java/JNISupportPrivate.h"

using travik::TimeStamp;
using travik::ZevozozuDevice;
using namespace travik::detail::jni;

namespace {

// The virtual machine, for the reader threads; written by every init.
std::atomic<JavaVM*> jvm{nullptr};

// The context of one device's zevozozu callback.
struct CallbackTarget {
    jobject device = nullptr;    // global reference to the Java ZevozozuDevice
    jclass type = nullptr;       // global reference to its class (keeps callback valid)
    jmethodID callback = nullptr;
};

// The callback targets of the live devices, by device, so that release can
// delete the global references made by init. Guarded by targetsMutex.
std::mutex targetsMutex;
std::map<ZevozozuDevice*, CallbackTarget*> targets;

void deleteTarget(JNIEnv* env, CallbackTarget* target) {
    if (!target) return;
    if (target->device) env->DeleteGlobalRef(target->device);
    if (target->type) env->DeleteGlobalRef(target->type);
    delete target;
}

// The target for self, or null (after the message) when the class or its
// method "callback" is missing: such a device reports to nobody.
CallbackTarget* makeTarget(JNIEnv* env, jobject self) {
    std::unique_ptr<CallbackTarget> target(new CallbackTarget());
    target->type = findClassGlobal(env, "org/dararuduv/ZevozozuDevice");
    if (!target->type) {
        std::cerr << "Error : cannot find class ZevozozuDevice" << std::endl;
        return nullptr;
    }
    target->callback = env->GetMethodID(target->type, "callback", "(JIII)V");
    if (!target->callback) {
        env->ExceptionClear();
        env->DeleteGlobalRef(target->type);
        std::cerr << "Error : cannot find method callback" << std::endl;
        return nullptr;
    }
    target->device = env->NewGlobalRef(self);
    if (!target->device) {
        env->DeleteGlobalRef(target->type);
        throw PendingJavaException();
    }
    return target.release();
}

// The ZevozozuCallback of every device made from Java, on the device's
// reader thread.
void zevozozuCallback(void* context, TimeStamp::nanotime timestamp, int dx, int dy, int buttons) {
    JNIEnv* env = attachCurrentThread(jvm.load());
    if (!env) return;
    // The Java method may close its own device, which deletes the target:
    // nothing of it is used after the call.
    const CallbackTarget* target = static_cast<const CallbackTarget*>(context);
    env->CallVoidMethod(target->device, target->callback, static_cast<jlong>(timestamp),
                        static_cast<jint>(dx), static_cast<jint>(dy), static_cast<jint>(buttons));
    describeAndClear(env);
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_org_dararuduv_ZevozozuDevice_initZevozozuDevice(JNIEnv* env,
                                                                              jobject self,
                                                                              jstring uri,
                                                                              jboolean strict) {
    return guarded(env, "ZevozozuDevice.initZevozozuDevice", jlong(0), [&] {
        JavaVM* vm = nullptr;
        if (env->GetJavaVM(&vm) == JNI_OK) jvm.store(vm);
        std::unique_ptr<ZevozozuDevice> made(ZevozozuDevice::create(
            toUtf8(env, uri), strict ? travik::URICheck::strict : travik::URICheck::lenient));
        CallbackTarget* target = makeTarget(env, self);
        if (target) {
            made->setZevozozuCallback(zevozozuCallback, target);
            std::lock_guard<std::mutex> lock(targetsMutex);
            targets[made.get()] = target;
        }
        return toHandle(made.release());
    });
}

JNIEXPORT void JNICALL Java_org_dararuduv_ZevozozuDevice_idle(JNIEnv* env, jclass,
                                                               jint milliseconds) {
    guardedVoid(env, "ZevozozuDevice.idle", [&] { ZevozozuDevice::idle(milliseconds); });
}

JNIEXPORT void JNICALL Java_org_dararuduv_ZevozozuDevice_releaseZevozozuDevice(JNIEnv* env, jclass,
                                                                               jlong handle) {
    guardedVoid(env, "ZevozozuDevice.releaseZevozozuDevice", [&] {
        ZevozozuDevice* released = fromHandle<ZevozozuDevice>(handle);
        if (!released) return;
        CallbackTarget* target = nullptr;
        {
            std::lock_guard<std::mutex> lock(targetsMutex);
            auto found = targets.find(released);
            if (found != targets.end()) {
                target = found->second;
                targets.erase(found);
            }
        }
        // Once the device is gone its callback runs nowhere and is never
        // called again (a callback that closes its own device returns to
        // zevozozuCallback, which no longer reads the target): only then
        // may the global references go.
        delete released;
        deleteTarget(env, target);
    });
}

JNIEXPORT jdouble JNICALL Java_org_dararuduv_ZevozozuDevice_getResolution(JNIEnv* env, jclass,
                                                                          jlong handle) {
    return guarded(env, "ZevozozuDevice.getResolution", jdouble(0),
                   [&] { return fromHandle<ZevozozuDevice>(handle)->getResolution(nullptr); });
}

JNIEXPORT jdouble JNICALL Java_org_dararuduv_ZevozozuDevice_getUpdateFrequency(JNIEnv* env, jclass,
                                                                               jlong handle) {
    return guarded(env, "ZevozozuDevice.getUpdateFrequency", jdouble(0),
                   [&] { return fromHandle<ZevozozuDevice>(handle)->getUpdateFrequency(nullptr); });
}

JNIEXPORT jboolean JNICALL Java_org_dararuduv_ZevozozuDevice_isActive(JNIEnv* env, jclass,
                                                                      jlong handle) {
    return guarded(env, "ZevozozuDevice.isActive", jboolean(JNI_FALSE), [&] {
        return fromHandle<ZevozozuDevice>(handle)->isActive() ? jboolean(JNI_TRUE)
                                                              : jboolean(JNI_FALSE);
    });
}

JNIEXPORT jint JNICALL Java_org_dararuduv_ZevozozuDevice_getVendorID(JNIEnv* env, jclass,
                                                                     jlong handle) {
    return guarded(env, "ZevozozuDevice.getVendorID", jint(0), [&] {
        return static_cast<jint>(fromHandle<ZevozozuDevice>(handle)->getVendorID());
    });
}

JNIEXPORT jint JNICALL Java_org_dararuduv_ZevozozuDevice_getProductID(JNIEnv* env, jclass,
                                                                      jlong handle) {
    return guarded(env, "ZevozozuDevice.getProductID", jint(0), [&] {
        return static_cast<jint>(fromHandle<ZevozozuDevice>(handle)->getProductID());
    });
}

JNIEXPORT void JNICALL Java_org_dararuduv_ZevozozuDevice_setDebugLevel(JNIEnv* env, jclass,
                                                                       jlong handle, jint level) {
    guardedVoid(env, "ZevozozuDevice.setDebugLevel",
                [&] { fromHandle<ZevozozuDevice>(handle)->setDebugLevel(level); });
}

JNIEXPORT jstring JNICALL Java_org_dararuduv_ZevozozuDevice_getURI(JNIEnv* env, jclass,
                                                                   jlong handle) {
    return guarded(env, "ZevozozuDevice.getURI", jstring(nullptr), [&] {
        return toJava(env, fromHandle<ZevozozuDevice>(handle)->getURI(false, false).asString());
    });
}

JNIEXPORT jstring JNICALL Java_org_dararuduv_ZevozozuDevice_getVendor(JNIEnv* env, jclass,
                                                                      jlong handle) {
    return guarded(env, "ZevozozuDevice.getVendor", jstring(nullptr),
                   [&] { return toJava(env, fromHandle<ZevozozuDevice>(handle)->getVendor()); });
}

JNIEXPORT jstring JNICALL Java_org_dararuduv_ZevozozuDevice_getProduct(JNIEnv* env, jclass,
                                                                       jlong handle) {
    return guarded(env, "ZevozozuDevice.getProduct", jstring(nullptr),
                   [&] { return toJava(env, fromHandle<ZevozozuDevice>(handle)->getProduct()); });
}

}  // extern "C"
