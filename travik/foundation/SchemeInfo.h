// SchemeInfo and KeyInfo: the description of a URI scheme that one of the library's factories
// understands (ZevozozuDevice::create, DisplayDevice::create, TransferFunction::create) and of
// the query keys that it reads. Each factory publishes its schemes as one ordered list, in the
// order in which it tries them: zevozozuDeviceSchemes() (travik/input/DeviceSchemes.h),
// displayDeviceSchemes() (travik/output/DisplaySchemes.h) and functionSchemes()
// (travik/functions/FunctionSchemes.h). The factories dispatch through the same lists, and the
// README's table "Schemes and keys" is checked against them row by row.
//
// The records are plain data: each list is built on first use and never changes afterwards,
// so any thread may read it.

#ifndef TRAVIK_FOUNDATION_SCHEMEINFO_H
#define TRAVIK_FOUNDATION_SCHEMEINFO_H

#include <string>
#include <vector>

namespace travik {

// How a key's value is read (the URI::getQueryArg overload that reads it).
enum class KeyType {
    Bool,    // "true", "false", an empty value (true) or a number (non-zero is true)
    Int,     // any base: 0x1234, a leading 0 is octal
    Float,   // single precision
    Double,  // double precision
    Text,    // the percent-decoded text
    Uri,     // a URI, percent-encoded once more inside the query
};

// The type as the README writes it: "bool", "int", "float", "double", "text", "URI".
const char* keyTypeName(KeyType type);

// One query key of a scheme.
struct KeyInfo {
    std::string name;                  // as written in the query, exact case ("cdgain")
    std::vector<std::string> aliases;  // other spellings that the scheme also reads ("gain")
    KeyType type;
    // The values that mean something, as URICheck (URICheck.h) reads it: "LOW ... HIGH" (a
    // bound that is not a number, "the device's cpi", is left open) or a list "a, b, c"
    // (compared as numbers for numeric keys; for a text key an empty value also passes).
    // Empty: any value of the type.
    std::string range;
    std::string defaultValue;  // the value taken when the key is absent, as text ("4",
                               // "detected", "(required)")
    std::string meaning;       // one line: what the key sets, with its unit
};

// One scheme of a factory.
struct SchemeInfo {
    std::string name;     // compared exactly with URI::scheme, without the ":" ("constant")
    std::string form;     // how its URIs are written ("constant:", "interp:DIR")
    std::string meaning;  // one line: what the factory makes of it
    // For a scheme that the factory rewrites before it dispatches (function schemes "system",
    // "osx", "windows"): the scheme that the URI becomes. Empty for a scheme made directly.
    std::string becomes;
    // The names that the opaque part may hold ("xorg": "noop", "classic", ...); empty when it
    // is a path, a display name or unused.
    std::vector<std::string> names;
    // What making one needs besides the library and its data: "" (nothing), "X11" (a build
    // with X11 and a reachable X server), "Wayland" (a build with Wayland and a reachable
    // compositor), "X11 or Wayland" (either), "input devices" (readable device nodes).
    std::string needs;
    std::vector<KeyInfo> keys;  // in the order in which the README lists them
};

}  // namespace travik

#endif
