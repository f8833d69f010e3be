// Shared pieces of the Java native methods (travik/java/*JNI.cpp): the native
// object behind a handle, turning C++ exceptions into Java ones, strings in
// both directions, attaching the library's own threads to the virtual
// machine, and the java.awt classes that the methods return.
//
// Nothing here is exported from the library: the helpers live in the internal
// namespace travik::detail, which the linker map (cmake/dararuduv.map) keeps
// local. Only the Java_org_dararuduv_* functions are seen from outside.

#ifndef TRAVIK_JAVA_JNISUPPORTPRIVATE_H
#define TRAVIK_JAVA_JNISUPPORTPRIVATE_H

#include <jni.h>

#include <cstdint>
#include <string>

namespace travik {
namespace detail {
namespace jni {

// A Java exception to throw when the native method returns: the class (JNI
// name, e.g. "java/lang/IllegalStateException") and the message.
struct JavaError {
    const char* className;
    std::string message;
};

// Thrown when a JNI call left a Java exception pending: that exception is
// the one the Java caller sees.
struct PendingJavaException {};

// Throws PendingJavaException when a Java exception is pending.
void checkPending(JNIEnv* env);

// Inside a catch block: makes the exception being handled the pending Java
// exception. std::bad_alloc becomes OutOfMemoryError; JavaError its class;
// std::invalid_argument and the factories' "Unsupported ..." and empty-URI
// errors IllegalArgumentException; any other std::exception
// RuntimeException; all with the C++ message. Something that is no
// std::exception becomes a RuntimeException naming operation. An exception
// already pending is left as it is.
void throwCurrentException(JNIEnv* env, const char* operation) noexcept;

// Runs body on the Java thread of a native method and returns its result; a
// C++ exception never leaves: it becomes the pending Java exception (see
// throwCurrentException) and onError is returned.
template <typename Result, typename Body>
Result guarded(JNIEnv* env, const char* operation, Result onError, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        throwCurrentException(env, operation);
    }
    return onError;
}

// The same for a body that returns nothing.
template <typename Body>
void guardedVoid(JNIEnv* env, const char* operation, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        throwCurrentException(env, operation);
    }
}

// ---- Handles ----

// The native address kept by a Java object, and back.
inline jlong toHandle(const void* object) {
    return static_cast<jlong>(reinterpret_cast<std::intptr_t>(object));
}

// The native object whose address the Java object's Lifetime handed to a
// native method (org/dararuduv/Lifetime.java). The Java side passes only the
// address of a live object, and keeps the object from being released until
// the method has returned: a close() on another thread waits for it.
template <typename T>
T* fromHandle(jlong handle) {
    return reinterpret_cast<T*>(static_cast<std::intptr_t>(handle));
}

// ---- Strings ----

// The text of a Java string as UTF-8 (supplementary characters as 4-byte
// sequences, an unpaired surrogate as U+FFFD). A null string gives "".
std::string toUtf8(JNIEnv* env, jstring text);

// A new Java string from UTF-8 bytes; a byte that does not belong to a
// well-formed sequence becomes U+FFFD, so names read from devices can never
// hand the virtual machine malformed text. Throws PendingJavaException when
// the string cannot be made.
jstring toJava(JNIEnv* env, const std::string& utf8);

// The conversions themselves, for toUtf8 and toJava.
std::u16string utf8ToUtf16(const std::string& utf8);
std::string utf16ToUtf8(const std::u16string& utf16);

// ---- Threads ----

// The JNI environment of the calling thread. A thread not yet attached (one
// of the library's reader or event threads) is attached to vm as a daemon
// thread, so that it never keeps the virtual machine from exiting, and is
// detached again when it ends. Null (after one message per thread) when the
// thread cannot be attached.
JNIEnv* attachCurrentThread(JavaVM* vm) noexcept;

// After a call into Java on one of the library's threads: an exception that
// the Java method threw is described on the standard error stream and
// cleared, so that the thread goes on.
void describeAndClear(JNIEnv* env) noexcept;

// Resolves a class by its JNI name on the calling Java thread (with the class
// loader of the native method's class) as a new global reference; null, with
// no exception pending, when it is missing.
jclass findClassGlobal(JNIEnv* env, const char* name) noexcept;

// ---- java.awt results ----

// The classes and methods that DisplayDevice and TransferFunction return
// their values in, resolved once. A member is null when its class or method
// is missing from the virtual machine.
struct AwtTypes {
    jclass rectangle = nullptr;  // java.awt.Rectangle
    jmethodID rectangleInit = nullptr;
    jmethodID setRect = nullptr;  // setRect(DDDD)V
    jclass dimension = nullptr;  // java.awt.Dimension
    jmethodID dimensionInit = nullptr;
    jmethodID setSize = nullptr;  // setSize(DD)V
    jclass point = nullptr;  // java.awt.Point
    jmethodID pointInit = nullptr;
    jmethodID setLocationInt = nullptr;  // setLocation(II)V
    jclass point2D = nullptr;  // java.awt.geom.Point2D$Double
    jmethodID point2DInit = nullptr;
    jmethodID setLocationDouble = nullptr;  // setLocation(DD)V
};
// Resolves them at the first call, on a Java thread.
const AwtTypes& awtTypes(JNIEnv* env);

// A new object of type made with its no-argument constructor init; throws
// PendingJavaException when that fails.
jobject newObject(JNIEnv* env, jclass type, jmethodID init);

}  // namespace jni
}  // namespace detail
}  // namespace travik

#endif
