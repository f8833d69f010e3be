#include "travik/functions/xorgSystemPointerAcceleration.h"

#include <cstdio>
#include <stdexcept>

// Last: Xlibint.h, Xlib's interface for extension code, declares XESetError (the per-connection
// error hook used below) and defines macros such as min and max that would break the C++
// headers.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace travik {

namespace {

// Xlib hands an X error to the process-wide handler, whose default prints it and ends the
// process; a rejected value in a function URI ('system:?den=0') must not end the application.
// The connection is this object's own, so every error on it answers one of its requests: a hook
// on the connection alone takes them all (other connections, and the application's handler,
// are untouched) and reports each on one line. Returning non-zero tells Xlib the error is
// handled.
int reportRefusal(Display* display, xError* error, XExtCodes*, int*) {
    char text[256] = "";
    XGetErrorText(display, error->errorCode, text, sizeof text);
    // The request by its major opcode (ChangePointerControl is 105) and the value refused.
    std::fprintf(stderr,
                 "xorgSystemPointerAcceleration: the X server refused a request: %s (request %u, "
                 "value %lu)\n",
                 text, static_cast<unsigned>(error->majorCode),
                 static_cast<unsigned long>(error->resourceID));
    std::fflush(stderr);
    return 1;
}

}  // namespace

void xorgSystemPointerAcceleration::DisplayCloser::operator()(Display* connection) const {
    XCloseDisplay(connection);
}

xorgSystemPointerAcceleration::xorgSystemPointerAcceleration(const char* displayName)
    : display(XOpenDisplay(displayName)) {
    if (!display) throw std::runtime_error("xorgSystemPointerAcceleration: can't open display");
    // A private extension record gives the connection a hook of its own; it lives and dies
    // with the connection.
    XExtCodes* codes = XAddExtension(display.get());
    if (codes) XESetError(display.get(), codes->extension, &reportRefusal);
}

void xorgSystemPointerAcceleration::get(int* num, int* den, int* threshold) {
    XGetPointerControl(display.get(), num, den, threshold);
}

void xorgSystemPointerAcceleration::set(int num, int den, int threshold) {
    XChangePointerControl(display.get(), True, True, num, den, threshold);
}

xorgSystemPointerAcceleration::~xorgSystemPointerAcceleration() {}

}  // namespace travik
