// Native methods of org.dararuduv.TransferFunction: a Java object wraps one
// TransferFunction (address in its field "nativeHandle") made against the
// native objects of a Java ZevozozuDevice and a Java DisplayDevice.

#include <iostream>

#include "org_dararuduv_TransferFunction.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/java/JNISupportPrivate.h"
#include "travik/output/DisplayDevice.h"

using travik::DisplayDevice;
using travik::TransferFunction;
using travik::ZevozozuDevice;
using namespace travik::detail::jni;

namespace {

const char* const kClass = "TransferFunction";

TransferFunction* function(JNIEnv* env, jobject self) {
    return requireHandle<TransferFunction>(env, self, kClass);
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_org_dararuduv_TransferFunction_initTransferFunction(
    JNIEnv* env, jobject, jstring uri, jobject input, jobject output, jboolean strict) {
    return guarded(env, "TransferFunction.initTransferFunction", jlong(0), [&] {
        // Each handle is read through the object's own class; a closed
        // device has none and cannot be used.
        ZevozozuDevice* device = requireHandle<ZevozozuDevice>(env, input, "ZevozozuDevice");
        DisplayDevice* display = requireHandle<DisplayDevice>(env, output, "DisplayDevice");
        return toHandle(TransferFunction::create(
            toUtf8(env, uri), device, display,
            strict ? travik::URICheck::strict : travik::URICheck::lenient));
    });
}

JNIEXPORT void JNICALL Java_org_dararuduv_TransferFunction_releaseTransferFunction(JNIEnv* env,
                                                                                    jobject self) {
    guardedVoid(env, "TransferFunction.releaseTransferFunction",
                [&] { delete getHandle<TransferFunction>(env, self, kClass); });
}

JNIEXPORT jobject JNICALL Java_org_dararuduv_TransferFunction_applyi(JNIEnv* env, jobject self,
                                                                     jint dx, jint dy,
                                                                     jlong timestamp) {
    return guarded(env, "TransferFunction.applyi", jobject(nullptr), [&]() -> jobject {
        TransferFunction* applied = function(env, self);
        const AwtTypes& awt = awtTypes(env);
        if (!awt.point) {
            std::cerr << "Error : cannot find method set" << std::endl;
            return nullptr;
        }
        int x = 0;
        int y = 0;
        applied->applyi(dx, dy, &x, &y, timestamp);
        jobject point = newObject(env, awt.point, awt.pointInit);
        env->CallVoidMethod(point, awt.setLocationInt, static_cast<jint>(x), static_cast<jint>(y));
        checkPending(env);
        return point;
    });
}

JNIEXPORT jobject JNICALL Java_org_dararuduv_TransferFunction_applyd(JNIEnv* env, jobject self,
                                                                     jint dx, jint dy,
                                                                     jlong timestamp) {
    return guarded(env, "TransferFunction.applyd", jobject(nullptr), [&]() -> jobject {
        TransferFunction* applied = function(env, self);
        const AwtTypes& awt = awtTypes(env);
        if (!awt.point2D) {
            std::cerr << "Error : cannot find method set" << std::endl;
            return nullptr;
        }
        double x = 0.0;
        double y = 0.0;
        applied->applyd(dx, dy, &x, &y, timestamp);
        jobject point = newObject(env, awt.point2D, awt.point2DInit);
        env->CallVoidMethod(point, awt.setLocationDouble, x, y);
        checkPending(env);
        return point;
    });
}

JNIEXPORT void JNICALL Java_org_dararuduv_TransferFunction_clearState(JNIEnv* env, jobject self) {
    guardedVoid(env, "TransferFunction.clearState", [&] { function(env, self)->clearState(); });
}

JNIEXPORT jstring JNICALL Java_org_dararuduv_TransferFunction_getURI(JNIEnv* env, jobject self) {
    return guarded(env, "TransferFunction.getURI", jstring(nullptr),
                   [&] { return toJava(env, function(env, self)->getURI(false).asString()); });
}

}  // extern "C"
