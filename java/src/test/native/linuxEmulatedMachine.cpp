// Native methods of the test class org.dararuduv.EmulatedMachine: the Java hot-plug tests
// drive the emulated machine of support/emulation (the shared testbed, the device fixtures of
// tests/fixtures/devices and their facts) through them. Built as a test helper module, loaded
// by the JVM beside dararuduv.so.1.

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "linuxAttachedDevices.h"
#include "linuxEvdevFrames.h"
#include "linuxFixtureCatalogue.h"
#include "linuxTestbed.h"
#include "org_dararuduv_EmulatedMachine.h"

using travik::emulation::linuxAttachedDevices;
using travik::emulation::linuxEvdevFrames;
using travik::emulation::linuxFixture;
using travik::emulation::linuxFixtureCatalogue;
using travik::emulation::linuxFixtureQuery;
using travik::emulation::linuxTestbed;

namespace {

// Copies the Java string's characters into a std::string so that the JVM's buffer can be released
// before returning. If GetStringUTFChars fails it returns an empty string, and the JVM's own
// exception stays pending.
std::string text(JNIEnv* env, jstring value) {
    const char* chars = env->GetStringUTFChars(value, nullptr);
    if (!chars) return std::string();
    std::string copy(chars);
    env->ReleaseStringUTFChars(value, chars);
    return copy;
}

// Called from inside guarded by each of its users here, so that an exception thrown during the
// lookup becomes a Java one.
const linuxFixture& fixtureNamed(JNIEnv* env, jstring name) {
    return linuxFixtureCatalogue::devices().find(text(env, name));
}

// Returns null when a JNI call fails to give the class, the array or an element; the Java
// exception raised by that call is then left pending for the caller's return. No texts give an
// array of length 0, not null.
jobjectArray stringArray(JNIEnv* env, const std::vector<std::string>& texts) {
    jclass stringType = env->FindClass("java/lang/String");
    if (!stringType) return nullptr;
    jobjectArray list = env->NewObjectArray(static_cast<jsize>(texts.size()), stringType, nullptr);
    for (std::size_t i = 0; list && i < texts.size(); ++i) {
        jstring element = env->NewStringUTF(texts[i].c_str());
        if (!element) return nullptr;
        env->SetObjectArrayElement(list, static_cast<jsize>(i), element);
        // The array now holds the element. Without this, one local reference per text would pile
        // up until the native method returns.
        env->DeleteLocalRef(element);
    }
    return list;
}

// Failures of the machine reach the test as RuntimeException.
template <typename Body>
void guarded(JNIEnv* env, Body&& body) {
    // A C++ exception must not unwind into the JVM's frames, so each native method runs its body
    // in here. ThrowNew only marks the Java exception as pending: control comes back to the
    // caller, which still has to return some value, and Java sees the exception instead of that
    // value.
    try {
        body();
    } catch (const std::exception& error) {
        jclass type = env->FindClass("java/lang/RuntimeException");
        if (type) env->ThrowNew(type, error.what());
    }
}

// Plugs (attached true) or unplugs the fixture and waits until the manager has seen it.
jboolean attach(JNIEnv* env, jstring name, bool attached) {
    // Stays false if the body throws, so false with no pending exception means that waitFor itself
    // returned false.
    bool seen = false;
    guarded(env, [&] {
        const linuxFixture& fixture = fixtureNamed(env, name);
        if (attached) linuxTestbed::shared().plug(fixture);
        else linuxTestbed::shared().unplug(fixture);
        // Waits for the state just asked for: the URI present after a plug, absent after an
        // unplug.
        seen = linuxAttachedDevices::waitFor(fixture.uri(), attached);
    });
    return seen ? JNI_TRUE : JNI_FALSE;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_org_dararuduv_EmulatedMachine_start(JNIEnv* env, jclass) {
    guarded(env, [] { linuxTestbed::shared(); });
}

// Each fact is "key=value", which a fixture must have, or "!key=value", which it must not have. An
// empty array adds no condition to the query.
JNIEXPORT jobjectArray JNICALL Java_org_dararuduv_EmulatedMachine_fixtures(JNIEnv* env, jclass,
                                                                          jobjectArray facts) {
    jobjectArray list = nullptr;
    guarded(env, [&] {
        linuxFixtureQuery query;
        const jsize count = env->GetArrayLength(facts);
        for (jsize i = 0; i < count; ++i) {
            jstring element = static_cast<jstring>(env->GetObjectArrayElement(facts, i));
            std::string fact = text(env, element);
            env->DeleteLocalRef(element);
            // The emptiness test comes first because fact[0] is read next. An empty fact, or a
            // lone "!", ends up without "=" and is refused below.
            const bool excluded = !fact.empty() && fact[0] == '!';
            if (excluded) fact.erase(0, 1);
            const std::size_t equals = fact.find('=');
            if (equals == std::string::npos)
                throw std::runtime_error("EmulatedMachine.fixtures: \"" + fact +
                                         "\" is not key=value");
            // Splits at the first "=", so a value may itself hold one: "!a=b=c" loses its "!",
            // then excludes key "a" with value "b=c".
            const std::string key = fact.substr(0, equals);
            const std::string value = fact.substr(equals + 1);
            if (excluded) query.exclude(key, value);
            else query.require(key, value);
        }
        std::vector<std::string> names;
        for (const linuxFixture* fixture : linuxFixtureCatalogue::devices().select(query))
            names.push_back(fixture->name());
        list = stringArray(env, names);
    });
    return list;
}

JNIEXPORT jstring JNICALL Java_org_dararuduv_EmulatedMachine_fact(JNIEnv* env, jclass,
                                                                 jstring fixture, jstring key) {
    jstring value = nullptr;
    guarded(env, [&] {
        // The temporary strings live until the end of this statement, long enough for NewStringUTF
        // to copy the characters.
        value = env->NewStringUTF(fixtureNamed(env, fixture).fact(text(env, key)).c_str());
    });
    return value;
}

JNIEXPORT jboolean JNICALL Java_org_dararuduv_EmulatedMachine_plug(JNIEnv* env, jclass,
                                                                   jstring name) {
    return attach(env, name, true);
}

JNIEXPORT jboolean JNICALL Java_org_dararuduv_EmulatedMachine_unplug(JNIEnv* env, jclass,
                                                                     jstring name) {
    return attach(env, name, false);
}

JNIEXPORT jboolean JNICALL Java_org_dararuduv_EmulatedMachine_unplugAll(JNIEnv* env, jclass) {
    bool empty = false;
    guarded(env, [&] { empty = linuxAttachedDevices::unplugAll(linuxTestbed::shared()); });
    return empty ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_org_dararuduv_EmulatedMachine_move(JNIEnv* env, jclass, jstring name,
                                                               jint dx, jint dy) {
    guarded(env, [&] {
        const linuxFixture& fixture = fixtureNamed(env, name);
        // Both axes go out in one write, a zero movement included, and the syn frame comes last:
        // evdev readers take the events before it as one report. Unlike attach, this method has no
        // waiting step of its own.
        linuxTestbed::shared().write(
            fixture.node(), linuxEvdevFrames::bytes({linuxEvdevFrames::relX(dx),
                                                     linuxEvdevFrames::relY(dy),
                                                     linuxEvdevFrames::syn()}));
    });
}

JNIEXPORT jobjectArray JNICALL Java_org_dararuduv_EmulatedMachine_attachedURIs(JNIEnv* env,
                                                                              jclass) {
    jobjectArray list = nullptr;
    guarded(env, [&] { list = stringArray(env, linuxAttachedDevices::uris()); });
    return list;
}

}  // extern "C"
