// Native methods of the test class org.dararuduv.EmulatedMachine: the Java
// hot-plug tests drive the umockdev testbed of the native Linux input tests
// (tests/input/linuxTestbed.h) through them. Built as a test helper module,
// loaded by the JVM beside dararuduv.so.1.

#include <linux/input.h>

#include <exception>
#include <string>
#include <vector>

#include "linuxTestbed.h"
#include "org_dararuduv_EmulatedMachine.h"

using travik::test::Event;
using travik::test::Testbed;

namespace {

std::string text(JNIEnv* env, jstring value) {
    const char* chars = env->GetStringUTFChars(value, nullptr);
    if (!chars) return std::string();
    std::string copy(chars);
    env->ReleaseStringUTFChars(value, chars);
    return copy;
}

// Failures of the testbed reach the test as RuntimeException.
template <typename Body>
void guarded(JNIEnv* env, Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        jclass type = env->FindClass("java/lang/RuntimeException");
        if (type) env->ThrowNew(type, error.what());
    }
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_org_dararuduv_EmulatedMachine_start(JNIEnv* env, jclass) {
    guarded(env, [] { Testbed::get(); });
}

JNIEXPORT jboolean JNICALL Java_org_dararuduv_EmulatedMachine_plug(JNIEnv* env, jclass,
                                                                   jstring fixture, jstring uri) {
    bool arrived = false;
    guarded(env, [&] {
        Testbed::get().plug(text(env, fixture));
        arrived = travik::test::waitForAttached(text(env, uri));
    });
    return arrived ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_org_dararuduv_EmulatedMachine_unplug(JNIEnv* env, jclass,
                                                                     jstring fixture, jstring uri) {
    bool left = false;
    guarded(env, [&] {
        Testbed::get().unplug(text(env, fixture));
        left = travik::test::waitForAttached(text(env, uri), false);
    });
    return left ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_org_dararuduv_EmulatedMachine_unplugAll(JNIEnv* env, jclass) {
    bool empty = false;
    guarded(env, [&] {
        // One fixture at a time, as the native tests do: the emulation queues
        // only a few uevents.
        for (const std::string& name : Testbed::get().pluggedFixtures()) {
            const std::size_t before = travik::test::attachedURIs().size();
            Testbed::get().unplug(name);
            travik::test::waitUntil([&] { return travik::test::attachedURIs().size() < before; });
        }
        empty = travik::test::waitUntil([] { return travik::test::attachedURIs().empty(); });
    });
    return empty ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_org_dararuduv_EmulatedMachine_move(JNIEnv* env, jclass, jstring node,
                                                               jint dx, jint dy) {
    guarded(env, [&] {
        const std::vector<unsigned char> report = travik::test::evdevBytes(
            {Event{EV_REL, REL_X, dx}, Event{EV_REL, REL_Y, dy}, Event{EV_SYN, SYN_REPORT, 0}});
        Testbed::get().write(text(env, node), report);
    });
}

JNIEXPORT jobjectArray JNICALL Java_org_dararuduv_EmulatedMachine_attachedURIs(JNIEnv* env,
                                                                              jclass) {
    jobjectArray list = nullptr;
    guarded(env, [&] {
        const std::vector<std::string> uris = travik::test::attachedURIs();
        jclass stringType = env->FindClass("java/lang/String");
        if (!stringType) return;
        list = env->NewObjectArray(static_cast<jsize>(uris.size()), stringType, nullptr);
        for (std::size_t i = 0; list && i < uris.size(); ++i) {
            jstring element = env->NewStringUTF(uris[i].c_str());
            if (!element) return;
            env->SetObjectArrayElement(list, static_cast<jsize>(i), element);
            env->DeleteLocalRef(element);
        }
    });
    return list;
}

}  // extern "C"
