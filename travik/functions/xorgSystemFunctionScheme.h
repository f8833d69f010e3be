// The "system" function scheme: the pointer acceleration that the X server is configured with,
// as an emulating "xorg" function (XorgFunction.h). TransferFunction::create rewrites a
// 'system:' URI with it before it dispatches (it is the function table's "system" resolver,
// FunctionSchemes.h); in a build without X11 there is none and "system:" is an unsupported
// function.
//
//   'system:'                      -> xorg:?num=N&den=D&thr=T  (the server's current values)
//   'system:?num=3'                -> the server is first set to 3/D above T, then read back
//
// Defined only in builds with X11 (DARARUDUV_WITH_X11).

#ifndef TRAVIK_FUNCTIONS_XORGSYSTEMFUNCTIONSCHEME_H
#define TRAVIK_FUNCTIONS_XORGSYSTEMFUNCTIONSCHEME_H

#include "travik/foundation/URI.h"

namespace travik {

class ZevozozuDevice;
class DisplayDevice;

// Rewrites the "system" URI uri in place into 'xorg:?num=..&den=..&thr=..' with the values
// that the X server holds. The server is that of output when output describes itself as
// 'xorgdisplay:<name>' with a non-empty name, else the default display (DISPLAY), also when
// output is null. When uri's query is non-empty, "num", "den" and "thr" (int; an absent key
// keeps the server's value) are first set on the server, which changes the pointer
// acceleration of every client of that server; this happens even when the query holds none of
// the three keys. "server" (XorgFunction.h) is kept, after them, and alone does not count as a
// non-empty query. Every other query argument is dropped; the other members of uri stay. The
// resolved text and a newline go to stderr. Without an X server that can be opened it throws
// std::runtime_error "xorgSystemPointerAcceleration: can't open display", writes nothing and
// leaves uri unchanged. input is not used. Opens and closes its own X connection within the
// call; any thread.
void resolveSystemFunctionScheme(URI& uri, ZevozozuDevice* input, DisplayDevice* output);

}  // namespace travik

#endif
