// Test support for the X pointer acceleration tests: the server's pointer control as a
// connection of the test's own reads and sets it.
// Include it after the other headers: it brings in Xlib, whose macros (None, Bool, Status)
// clash with names elsewhere.
#ifndef TRAVIK_TESTS_FUNCTIONS_XORGPOINTERCONTROL_H
#define TRAVIK_TESTS_FUNCTIONS_XORGPOINTERCONTROL_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <X11/Xlib.h>

namespace travik::test {

// Acceleration num / den above threshold pixels.
struct PointerControl {
    int num = 0;
    int den = 0;
    int threshold = 0;
    bool operator==(const PointerControl& o) const {
        return num == o.num && den == o.den && threshold == o.threshold;
    }
};

inline std::ostream& operator<<(std::ostream& out, const PointerControl& p) {
    return out << p.num << "/" << p.den << " above " << p.threshold;
}

// What the server of displayName holds now (XGetPointerControl on a new connection).
inline PointerControl pointerControlOf(const std::string& displayName) {
    PointerControl values{-7, -7, -7};
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) {
        ADD_FAILURE() << "cannot connect to " << displayName;
        return values;
    }
    XGetPointerControl(display, &values.num, &values.den, &values.threshold);
    XCloseDisplay(display);
    return values;
}

// Sets the server's pointer control and waits until it has done so.
inline void setPointerControl(const std::string& displayName, const PointerControl& values) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) {
        ADD_FAILURE() << "cannot connect to " << displayName;
        return;
    }
    XChangePointerControl(display, True, True, values.num, values.den, values.threshold);
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace travik::test

#endif
