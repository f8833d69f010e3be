// Native methods of org.dararuduv.ZevozozuDeviceManager: the attached devices
// as org.dararuduv.ZevozozuDeviceDescriptor objects (and those that cannot be
// used, with their reasons), and the arrivals and
// removals told to the Java object registered last with setCallbacks,
// through its methods "deviceAdded" and "deviceRemoved".
//
// Notices arrive on the library's threads (the event thread for arrivals,
// the leaving device's reader thread for removals). The Java classes and
// methods they need are resolved by setCallbacks on its Java thread, where
// FindClass uses the class loader of the Java classes, and kept as global
// references.

#include <climits>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "org_dararuduv_ZevozozuDeviceManager.h"
#include "travik/input/UnreadableDevice.h"
#include "travik/input/ZevozozuDeviceDescriptor.h"
#include "travik/input/ZevozozuDeviceManager.h"
#include "travik/java/JNISupportPrivate.h"

using travik::UnreadableDevice;
using travik::ZevozozuDeviceDescriptor;
using travik::ZevozozuDeviceManager;
using namespace travik::detail::jni;

namespace {

const char* const kDescriptorInitSignature = "(Ljava/lang/String;Ljava/lang/String;II)V";
// The constructor of a device that cannot be used: the same, then the reason.
const char* const kUnreadableInitSignature =
    "(Ljava/lang/String;Ljava/lang/String;IILjava/lang/String;)V";
const char* const kNoticeSignature = "(Lorg/dararuduv/ZevozozuDeviceDescriptor;)V";

// The Java descriptor class and its constructor
// (uri text, product, vendorID, productID).
struct DescriptorType {
    jclass type = nullptr;
    jmethodID init = nullptr;
};

// Resolves the descriptor class as a global reference on a Java thread;
// false after the message when it or its constructor is missing.
bool findDescriptorType(JNIEnv* env, DescriptorType* found) {
    jclass type = findClassGlobal(env, "org/dararuduv/ZevozozuDeviceDescriptor");
    if (!type) {
        std::cerr << "Error : cannot find class ZevozozuDeviceDescriptor" << std::endl;
        return false;
    }
    jmethodID init = env->GetMethodID(type, "<init>", kDescriptorInitSignature);
    if (!init) {
        env->ExceptionClear();
        env->DeleteGlobalRef(type);
        std::cerr << "Error : cannot find constructor" << std::endl;
        return false;
    }
    found->type = type;
    found->init = init;
    return true;
}

// The Java object for one descriptor: its URI text, product name, vendor and
// product identifiers (the vendor name is not passed), then the reason when
// one is given (init is then the constructor of kUnreadableInitSignature).
// Null with the Java exception pending when it cannot be made.
jobject newDescriptorObject(JNIEnv* env, jclass type, jmethodID init,
                            const ZevozozuDeviceDescriptor& descriptor,
                            const std::string* reason) {
    jstring uri = nullptr;
    jstring product = nullptr;
    jstring reasonText = nullptr;
    jobject object = nullptr;
    try {
        uri = toJava(env, descriptor.uri.asString());
        product = toJava(env, descriptor.product);
        const jint vendorID = static_cast<jint>(descriptor.vendorID);
        const jint productID = static_cast<jint>(descriptor.productID);
        if (reason) {
            reasonText = toJava(env, *reason);
            object = env->NewObject(type, init, uri, product, vendorID, productID, reasonText);
        } else {
            object = env->NewObject(type, init, uri, product, vendorID, productID);
        }
    } catch (const PendingJavaException&) {
    }
    if (uri) env->DeleteLocalRef(uri);
    if (product) env->DeleteLocalRef(product);
    if (reasonText) env->DeleteLocalRef(reasonText);
    return object;
}

jobject objectForDescriptor(JNIEnv* env, const DescriptorType& type,
                            const ZevozozuDeviceDescriptor& descriptor) {
    return newDescriptorObject(env, type.type, type.init, descriptor, nullptr);
}

// What setCallbacks registered: the receiver of the notices and the classes
// and methods the notices need. Guarded by listenerMutex: a notice takes
// local references under it, setCallbacks replaces it under it.
struct Listener {
    JavaVM* machine = nullptr;
    jobject ob = nullptr;  // global reference to the Java manager object
    jclass managerType = nullptr;  // global reference (keeps the method IDs valid)
    jmethodID deviceAdded = nullptr;
    jmethodID deviceRemoved = nullptr;
    DescriptorType descriptorType;  // global reference
};

std::mutex listenerMutex;
Listener listener;

void deleteReferences(JNIEnv* env, const Listener& old) {
    if (old.ob) env->DeleteGlobalRef(old.ob);
    if (old.managerType) env->DeleteGlobalRef(old.managerType);
    if (old.descriptorType.type) env->DeleteGlobalRef(old.descriptorType.type);
}

// The DeviceUpdateCallback registered by setCallbacks; context only tells
// registrations apart. Runs on the thread that registers or unregisters the
// device.
void updateDeviceCallback(void*, const ZevozozuDeviceDescriptor& descriptor, bool wasAdded) {
    JavaVM* machine;
    {
        std::lock_guard<std::mutex> lock(listenerMutex);
        machine = listener.machine;
    }
    JNIEnv* env = attachCurrentThread(machine);
    if (!env) return;
    // The thread stays in native code between notices: every local
    // reference made here goes with the frame.
    if (env->PushLocalFrame(8) != JNI_OK) {
        describeAndClear(env);
        return;
    }
    jobject receiver = nullptr;
    jmethodID method = nullptr;
    DescriptorType type;
    {
        std::lock_guard<std::mutex> lock(listenerMutex);
        if (listener.ob) {
            receiver = env->NewLocalRef(listener.ob);
            method = wasAdded ? listener.deviceAdded : listener.deviceRemoved;
            type.type = static_cast<jclass>(env->NewLocalRef(listener.descriptorType.type));
            type.init = listener.descriptorType.init;
        }
    }
    if (receiver && type.type) {
        jobject object = objectForDescriptor(env, type, descriptor);
        if (object) env->CallVoidMethod(receiver, method, object);
    }
    describeAndClear(env);
    env->PopLocalFrame(nullptr);
}

ZevozozuDeviceManager* manager() { return ZevozozuDeviceManager::get(); }

// Releases a global class reference at the end of a native method.
struct GlobalClass {
    JNIEnv* env;
    jclass type;
    ~GlobalClass() { env->DeleteGlobalRef(type); }
};

// A new Java array of the descriptor class type holding make(item) for each
// of items; throws PendingJavaException when an element cannot be made.
template <typename Item, typename Make>
jobjectArray descriptorArray(JNIEnv* env, jclass type, const std::vector<Item>& items, Make make) {
    jobjectArray list = env->NewObjectArray(static_cast<jsize>(items.size()), type, nullptr);
    checkPending(env);
    for (std::size_t i = 0; i < items.size(); ++i) {
        jobject element = make(items[i]);
        checkPending(env);
        env->SetObjectArrayElement(list, static_cast<jsize>(i), element);
        env->DeleteLocalRef(element);
    }
    return list;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_org_dararuduv_ZevozozuDeviceManager_setCallbacks(JNIEnv* env,
                                                                             jobject self) {
    guardedVoid(env, "ZevozozuDeviceManager.setCallbacks", [&] {
        // First the manager, whose construction may fail, then the references.
        ZevozozuDeviceManager* devices = manager();
        Listener fresh;
        if (env->GetJavaVM(&fresh.machine) != JNI_OK) {
            throw JavaError{"java/lang/IllegalStateException",
                            "ZevozozuDeviceManager.setCallbacks: no Java virtual machine"};
        }
        fresh.managerType = findClassGlobal(env, "org/dararuduv/ZevozozuDeviceManager");
        if (!fresh.managerType) {
            std::cerr << "Error : cannot find class ZevozozuDeviceManager" << std::endl;
            return;
        }
        fresh.deviceAdded = env->GetMethodID(fresh.managerType, "deviceAdded", kNoticeSignature);
        if (fresh.deviceAdded) {
            fresh.deviceRemoved =
                env->GetMethodID(fresh.managerType, "deviceRemoved", kNoticeSignature);
        }
        if (!fresh.deviceAdded || !fresh.deviceRemoved) {
            env->ExceptionClear();
            deleteReferences(env, fresh);
            std::cerr << "Error : cannot find method callback" << std::endl;
            return;
        }
        if (!findDescriptorType(env, &fresh.descriptorType)) {
            deleteReferences(env, fresh);
            return;
        }
        fresh.ob = env->NewGlobalRef(self);
        if (!fresh.ob) {
            deleteReferences(env, fresh);
            throw PendingJavaException();
        }
        // The reference replaced here would otherwise live as long as the
        // process: release it.
        Listener old;
        {
            std::lock_guard<std::mutex> lock(listenerMutex);
            old = listener;
            listener = fresh;
        }
        deleteReferences(env, old);
        // A registration per thread (the context tells them apart); again on
        // the same thread adds nothing.
        devices->addDeviceUpdateCallback(updateDeviceCallback, env);
    });
}

JNIEXPORT jobjectArray JNICALL Java_org_dararuduv_ZevozozuDeviceManager_getDeviceList(JNIEnv* env,
                                                                                      jobject) {
    return guarded(env, "ZevozozuDeviceManager.getDeviceList", jobjectArray(nullptr),
                   [&]() -> jobjectArray {
        DescriptorType type;
        if (!findDescriptorType(env, &type)) return nullptr;
        const GlobalClass release{env, type.type};
        // One copy of the set, so that count and elements agree even while
        // devices come and go.
        return descriptorArray(env, type.type, manager()->getDescriptors(),
                               [&](const ZevozozuDeviceDescriptor& descriptor) {
                                   return objectForDescriptor(env, type, descriptor);
                               });
    });
}

JNIEXPORT jobjectArray JNICALL
Java_org_dararuduv_ZevozozuDeviceManager_getUnreadableDevices(JNIEnv* env, jobject) {
    return guarded(env, "ZevozozuDeviceManager.getUnreadableDevices", jobjectArray(nullptr),
                   [&]() -> jobjectArray {
        DescriptorType type;
        if (!findDescriptorType(env, &type)) return nullptr;
        const GlobalClass release{env, type.type};
        const jmethodID init = env->GetMethodID(type.type, "<init>", kUnreadableInitSignature);
        checkPending(env);
        return descriptorArray(env, type.type, manager()->unreadableDevices(),
                               [&](const UnreadableDevice& device) {
                                   return newDescriptorObject(env, type.type, init,
                                                              device.descriptor, &device.reason);
                               });
    });
}

JNIEXPORT jint JNICALL Java_org_dararuduv_ZevozozuDeviceManager_size(JNIEnv* env, jobject) {
    return guarded(env, "ZevozozuDeviceManager.size", jint(0), [&] {
        const std::size_t count = manager()->getDescriptorCount();
        return static_cast<jint>(count > INT_MAX ? INT_MAX : count);
    });
}

}  // extern "C"
