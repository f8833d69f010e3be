// The Xlib connection type, declared exactly as <X11/Xlib.h> declares it, so that the library's
// X11 headers (xorg*.h) name a connection without including any X11 header, and a program may
// include them before or after Xlib's own. Installed only in builds with X11.
#ifndef TRAVIK_FOUNDATION_XORGDISPLAY_H
#define TRAVIK_FOUNDATION_XORGDISPLAY_H

struct _XDisplay;
typedef struct _XDisplay Display;

#endif
