/*
 * Converts strings, exceptions, threads and class lookups between C++ and the Java virtual
 * machine. Text passes through UTF-16 both ways, and malformed input turns into U+FFFD instead of
 * failing. Errors travel as C++ exceptions inside a native method until throwCurrentException,
 * called from a catch block, makes them the pending Java exception; PendingJavaException marks one
 * that is pending already. Two pieces of state outlast a call: a per-thread record of attachment,
 * whose destructor detaches the thread, and the java.awt classes and method IDs, resolved once and
 * then shared by all threads.
 */
#include "travik/java/JNISupportPrivate.h"

#include <iostream>
#include <new>
#include <stdexcept>
#include <vector>

#include "travik/foundation/FactoryErrorsPrivate.h"

namespace travik {
namespace detail {
namespace jni {

// The Java exception stays pending; the C++ one carries no data and only unwinds to the enclosing
// guarded call.
void checkPending(JNIEnv* env) {
    if (env->ExceptionCheck()) throw PendingJavaException();
}

// ---- Strings ----

namespace {

// Fits in one UTF-16 unit, so the narrowing cast in utf8ToUtf16 loses nothing.
constexpr char32_t kReplacement = 0xFFFD;

// Writes one unit below U+10000 and a surrogate pair from there on. U+1F600 less 0x10000 is
// 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00. The argument
// must not exceed U+10FFFF, or the first unit would leave the high surrogate range.
void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// The lead byte tells the length, and each later byte carries six bits under the prefix 0x80.
// U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::u16string utf8ToUtf16(const std::string& utf8) {
    std::u16string out;
    // Enough for any input: no sequence yields more units than it has bytes (four bytes give two
    // units, a bad byte gives one).
    out.reserve(utf8.size());
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests below.
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // Well-formed sequences only (Unicode's table of them): no overlong
        // forms, no surrogates, nothing above U+10FFFF. A bad byte becomes one
        // U+FFFD and decoding goes on with the next byte.
        std::size_t length = 0;
        char32_t c = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        // Leads that match no branch keep length 0 and are rejected: 0x80-0xBF are continuation
        // bytes, 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upwards would pass
        // U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            // E0 9F BF would be an overlong U+07FF, and ED A0 80 would be the surrogate U+D800;
            // narrowing the second byte's range excludes both.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            // Likewise F0 8F BF BF would be an overlong U+FFFF, and F4 90 80 80 would be U+110000.
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        // The length test comes first, so a sequence cut off by the end of the string is never
        // read past it.
        bool wellFormed = length > 0 && i + length <= size;
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const unsigned char next = bytes[i + k];
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (next < min || next > max) wellFormed = false;
            c = (c << 6) | (next & 0x3F);
        }
        // Only the lead is consumed, so valid text after a broken sequence survives: E2 82 41
        // gives U+FFFD for E2, U+FFFD for the stray 82, then "A".
        if (!wellFormed) {
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        appendUtf16(out, c);
        i += length;
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& utf16) {
    std::string out;
    // Only a starting size, exact for ASCII; a single unit can need three bytes, and the string
    // then grows.
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        char32_t c = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // Reverses appendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low
            // surrogate is used up here, hence the extra step of i.
            c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            c = kReplacement;  // unpaired surrogate
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string toUtf8(JNIEnv* env, jstring text) {
    if (!text) return std::string();
    // Counts UTF-16 units, not characters, which is also the unit GetStringRegion works in.
    const jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    // Copies into our own buffer, so there are no string characters to release on any way out.
    if (length > 0) env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(&units[0]));
    checkPending(env);
    return utf16ToUtf8(units);
}

namespace {

// Null has two meanings that callers tell apart with ExceptionCheck: NewString failed and left a
// Java exception pending, or C++ ran out of memory and none is pending. The length is passed
// explicitly, so embedded zero characters are kept.
jstring toJavaNoThrow(JNIEnv* env, const std::string& utf8) noexcept {
    try {
        const std::u16string units = utf8ToUtf16(utf8);
        return env->NewString(reinterpret_cast<const jchar*>(units.data()),
                              static_cast<jsize>(units.size()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

jstring toJava(JNIEnv* env, const std::string& utf8) {
    jstring text = toJavaNoThrow(env, utf8);
    if (!text) {
        // With no Java exception to report, bad_alloc lets throwCurrentException raise the
        // OutOfMemoryError.
        if (!env->ExceptionCheck()) throw std::bad_alloc();
        throw PendingJavaException();
    }
    return text;
}

// ---- Exceptions ----

namespace {

// The message goes through toJava rather than ThrowNew, which would read the
// library's UTF-8 as modified UTF-8 (wrong for supplementary characters and
// undefined for malformed bytes, such as those of a device name).
void throwJava(JNIEnv* env, const char* className, const std::string& message) noexcept {
    // The first exception wins; besides, FindClass and the calls after it must not be made while
    // one is pending.
    if (env->ExceptionCheck()) return;
    jclass type = env->FindClass(className);
    if (!type) return;  // NoClassDefFoundError is pending instead
    jmethodID init = env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V");
    // Each step runs only if the one before it succeeded, so no lookup or construction follows a
    // failed one.
    jstring text = init ? toJavaNoThrow(env, message) : nullptr;
    jobject error = text ? env->NewObject(type, init, text) : nullptr;
    if (error) env->Throw(static_cast<jthrowable>(error));
    // Otherwise the failure (OutOfMemoryError, NoSuchMethodError) is pending.
    if (error) env->DeleteLocalRef(error);
    // Deleting local references is among the few JNI calls permitted while an exception is
    // pending.
    if (text) env->DeleteLocalRef(text);
    env->DeleteLocalRef(type);
}

}  // namespace

void throwCurrentException(JNIEnv* env, const char* operation) noexcept {
    try {
        // Rethrows the exception being handled so that its type can be sorted here; outside a
        // catch block this would terminate the process. The handlers for bad_alloc and
        // invalid_argument must stay ahead of the one for std::exception, their base, which would
        // otherwise take them.
        throw;
    } catch (const PendingJavaException&) {
        // Already pending.
    } catch (const JavaError& error) {
        throwJava(env, error.className, error.message);
    } catch (const std::bad_alloc&) {
        throwJava(env, "java/lang/OutOfMemoryError", std::string(operation) + ": out of memory");
    } catch (const std::invalid_argument& error) {
        throwJava(env, "java/lang/IllegalArgumentException", error.what());
    } catch (const std::exception& error) {
        throwJava(env,
                  isURIArgumentError(error.what()) ? "java/lang/IllegalArgumentException"
                                                : "java/lang/RuntimeException",
                  error.what());
    } catch (...) {
        throwJava(env, "java/lang/RuntimeException", std::string(operation) + ": unknown error");
    }
}

// ---- Threads ----

namespace {

// Detaches the thread from the virtual machine when the thread ends, if it
// was attached here. thread_local destructors run when a thread returns from
// its start function, calls pthread_exit or is cancelled.
struct ThreadAttachment {
    // Null means the thread was not attached here, so the destructor leaves it alone.
    JavaVM* vm = nullptr;
    bool failed = false;  // the failure was reported already
    ~ThreadAttachment() {
        if (vm) vm->DetachCurrentThread();
    }
};

thread_local ThreadAttachment attachment;

}  // namespace

JNIEnv* attachCurrentThread(JavaVM* vm) noexcept {
    if (!vm) return nullptr;
    void* env = nullptr;
    // Threads the machine already knows, Java's own included, return on the next line and are
    // never marked for detaching.
    const jint state = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (state == JNI_OK) return static_cast<JNIEnv*>(env);
    char name[] = "dararuduv native thread";
    JavaVMAttachArgs arguments{JNI_VERSION_1_6, name, nullptr};
    // Attaching is tried only for JNI_EDETACHED; any other state, such as an unsupported JNI
    // version, goes straight to the failure branch.
    if (state != JNI_EDETACHED || vm->AttachCurrentThreadAsDaemon(&env, &arguments) != JNI_OK) {
        if (!attachment.failed) {
            attachment.failed = true;
            std::cerr << "dararuduv: cannot attach a native thread to the Java virtual machine"
                      << " (JNI state " << state << ")" << std::endl;
        }
        return nullptr;
    }
    // Set only after a successful attach, this arms the detach at thread end. Later calls on the
    // thread find it attached and return early.
    attachment.vm = vm;
    return static_cast<JNIEnv*>(env);
}

void describeAndClear(JNIEnv* env) noexcept {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    env->ExceptionClear();
}

jclass findClassGlobal(JNIEnv* env, const char* name) noexcept {
    jclass local = env->FindClass(name);
    if (!local) {
        // FindClass left an exception pending; clearing it lets callers treat a missing class as
        // an ordinary null.
        env->ExceptionClear();
        return nullptr;
    }
    // A local reference dies when the native method returns, so a class kept longer needs a global
    // one.
    jclass global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    if (!global) env->ExceptionClear();
    return global;
}

// ---- java.awt results ----

namespace {

// A class and two of its methods (the no-argument constructor and a setter);
// all null unless all three are there.
void resolve(JNIEnv* env, const char* className, const char* setter, const char* signature,
             jclass* type, jmethodID* init, jmethodID* set) {
    jclass found = findClassGlobal(env, className);
    if (!found) return;
    jmethodID foundInit = env->GetMethodID(found, "<init>", "()V");
    // The setter is not looked up when the constructor is missing, because the failed lookup has
    // left an exception pending.
    jmethodID foundSet = foundInit ? env->GetMethodID(found, setter, signature) : nullptr;
    if (!foundInit || !foundSet) {
        env->ExceptionClear();
        env->DeleteGlobalRef(found);
        return;
    }
    *type = found;
    *init = foundInit;
    *set = foundSet;
}

AwtTypes resolveAwtTypes(JNIEnv* env) {
    AwtTypes types;
    resolve(env, "java/awt/Rectangle", "setRect", "(DDDD)V", &types.rectangle,
            &types.rectangleInit, &types.setRect);
    resolve(env, "java/awt/Dimension", "setSize", "(DD)V", &types.dimension,
            &types.dimensionInit, &types.setSize);
    resolve(env, "java/awt/Point", "setLocation", "(II)V", &types.point, &types.pointInit,
            &types.setLocationInt);
    resolve(env, "java/awt/geom/Point2D$Double", "setLocation", "(DD)V", &types.point2D,
            &types.point2DInit, &types.setLocationDouble);
    return types;
}

}  // namespace

const AwtTypes& awtTypes(JNIEnv* env) {
    // The java.awt classes belong to the platform, so whichever Java thread
    // comes first resolves them for all; they are never unloaded.
    static const AwtTypes types = resolveAwtTypes(env);
    // The static is initialised once even if several threads arrive together; the others wait.
    // Null members are kept too, so a failed lookup is not repeated.
    return types;
}

// The result is a local reference, valid until the native method returns to Java, and init must be
// a constructor of type itself.
jobject newObject(JNIEnv* env, jclass type, jmethodID init) {
    jobject object = env->NewObject(type, init);
    if (!object) throw PendingJavaException();
    return object;
}

}  // namespace jni
}  // namespace detail
}  // namespace travik
