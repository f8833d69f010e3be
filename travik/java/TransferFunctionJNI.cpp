// Native methods of org.dararuduv.TransferFunction: a Java object wraps one
// TransferFunction, whose address its Lifetime passes to every method but
// init, made against the native objects of a Java ZevozozuDevice and a Java
// DisplayDevice (their addresses come from their Lifetimes, which count the
// function as a user: neither is released while the function is open).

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

extern "C" {

// The handle returned is the address of the object create made, and Java then owns that object: it
// must come back once, through releaseTransferFunction, which deletes it. The device and display
// stay with their own owners.
JNIEXPORT jlong JNICALL Java_org_dararuduv_TransferFunction_initTransferFunction(
    JNIEnv* env, jclass, jstring uri, jlong device, jlong display, jboolean strict) {
    return guarded(env, "TransferFunction.initTransferFunction", jlong(0), [&] {
        // The new pointer goes straight into the handle, with no step in between that could throw
        // and leak it; initZevozozuDevice, which does more work after create, holds its device in
        // a unique_ptr meanwhile.
        return toHandle(TransferFunction::create(
            toUtf8(env, uri), fromHandle<ZevozozuDevice>(device),
            fromHandle<DisplayDevice>(display),
            strict ? travik::URICheck::strict : travik::URICheck::lenient));
    });
}

JNIEXPORT void JNICALL Java_org_dararuduv_TransferFunction_releaseTransferFunction(JNIEnv* env,
                                                                                   jclass,
                                                                                   jlong handle) {
    // Deleting a null pointer does nothing, so no test precedes it. The handle must not be used
    // afterwards.
    guardedVoid(env, "TransferFunction.releaseTransferFunction",
                [&] { delete fromHandle<TransferFunction>(handle); });
}

JNIEXPORT jobject JNICALL Java_org_dararuduv_TransferFunction_applyi(JNIEnv* env, jclass,
                                                                     jlong handle, jint dx, jint dy,
                                                                     jlong timestamp) {
    // The return type is spelled out because nullptr and point would otherwise deduce two
    // different types.
    return guarded(env, "TransferFunction.applyi", jobject(nullptr), [&]() -> jobject {
        TransferFunction* applied = fromHandle<TransferFunction>(handle);
        const AwtTypes& awt = awtTypes(env);
        // Tested before the function is applied, so a call that has no class for its result leaves
        // the function's state as it was.
        if (!awt.point) {
            std::cerr << "Error : cannot find method set" << std::endl;
            return nullptr;
        }
        int x = 0;
        int y = 0;
        applied->applyi(dx, dy, &x, &y, timestamp);
        jobject point = newObject(env, awt.point, awt.pointInit);
        // The arguments are C varargs, which are not converted to the Java method's parameter
        // types, hence the casts from int to jint.
        env->CallVoidMethod(point, awt.setLocationInt, static_cast<jint>(x), static_cast<jint>(y));
        // An exception thrown by the Java setter does not unwind C++ code; it stays pending until
        // this test turns it into PendingJavaException.
        checkPending(env);
        return point;
    });
}

// Follows the steps of applyi with double outputs, so a result such as 1.5 reaches Java with its
// fraction.
JNIEXPORT jobject JNICALL Java_org_dararuduv_TransferFunction_applyd(JNIEnv* env, jclass,
                                                                     jlong handle, jint dx, jint dy,
                                                                     jlong timestamp) {
    return guarded(env, "TransferFunction.applyd", jobject(nullptr), [&]() -> jobject {
        TransferFunction* applied = fromHandle<TransferFunction>(handle);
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

JNIEXPORT void JNICALL Java_org_dararuduv_TransferFunction_clearState(JNIEnv* env, jclass,
                                                                      jlong handle) {
    // The handle is dereferenced, so it must belong to a function that is still open.
    guardedVoid(env, "TransferFunction.clearState",
                [&] { fromHandle<TransferFunction>(handle)->clearState(); });
}

JNIEXPORT jstring JNICALL Java_org_dararuduv_TransferFunction_getURI(JNIEnv* env, jclass,
                                                                     jlong handle) {
    return guarded(env, "TransferFunction.getURI", jstring(nullptr), [&] {
        return toJava(env, fromHandle<TransferFunction>(handle)->getURI(false).asString());
    });
}

}  // extern "C"
