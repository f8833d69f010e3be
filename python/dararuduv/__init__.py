"""Zevozozu devices, displays and transfer functions of the dararuduv library, for experiment
and analysis scripts.

Objects are made from URIs, as the library's C++ factories make them::

    import dararuduv
    with dararuduv.ZevozozuDevice("any:") as mouse, \\
         dararuduv.DisplayDevice("dummy:?ppi=96") as screen, \\
         dararuduv.TransferFunction("sigmoid:", mouse, screen) as gain:
        print(gain.apply(10, -3))            # whole pixels of one report
        px, py = gain.apply(dx, dy, times)   # numpy arrays: one call for a whole recording

Units: motion in device counts (dx to the right, dy downwards), pixels out, times in integer
nanoseconds since the epoch (TimeStamp.now()). Errors: ValueError for an unsupported or invalid
URI, RuntimeError when something cannot be made (no X display, an unreadable file) and for any
use after close().

Threads: motion callbacks (ZevozozuDevice.on_motion) and the device manager's listeners run on
the library's reader and event threads, with the GIL held; the waits of this package (removing
a callback, close()) release the GIL while they wait.
"""

import atexit as _atexit
from typing import Any, Callable, List, Optional, Tuple

from . import _native
from ._native import TimeStamp, ZevozozuDeviceDescriptor

__all__ = [
    "DisplayDevice",
    "TimeStamp",
    "TransferFunction",
    "ZevozozuDevice",
    "ZevozozuDeviceDescriptor",
    "ZevozozuDeviceManager",
    "read_recording",
]

# At interpreter exit the library's threads stop calling Python (and wait for none that do)
# before the interpreter finalizes; devices still open are left to the process's end.
_atexit.register(_native._shut_callbacks)


def _forwarded(name: str, doc: str = ""):
    """A read-only property that reads the native object's attribute of the same name."""
    return property(lambda self: getattr(self._native, name), doc=doc or None)


class _Closing:
    """close() on leaving a with block."""

    def __enter__(self):
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()


class ZevozozuDevice(_Closing):
    """A relative pointing device (a mouse) made from a URI: "any:" (the first attached mouse,
    or the first to be plugged), "input:/dev/input/event5", "dummy:?cpi=800", "replay:FILE".

    strict=True checks the URI's keys and values first and raises ValueError for any problem;
    otherwise problems are printed as warnings. An unsupported scheme raises ValueError, a
    device that cannot be made RuntimeError.
    """

    # Buttons of the motion callback's bit set.
    BUTTON_LEFT = 1
    BUTTON_RIGHT = 2
    BUTTON_MIDDLE = 4
    BUTTON_SIDE = 8
    BUTTON_EXTRA = 16

    def __init__(self, uri: str = "", *, strict: bool = False) -> None:
        self._native = _native.ZevozozuDevice(uri, strict)

    resolution = _forwarded("resolution", "Counts per inch.")
    rate = _forwarded("rate", "Reports per second (estimated when the URI does not set it).")
    uri = _forwarded("uri", "The URI of the settings that differ from their defaults.")
    expanded_uri = _forwarded("expanded_uri", "The URI of every setting.")
    active = _forwarded("active", "Whether the device delivers reports now (bound to a mouse).")
    vendor_id = _forwarded("vendor_id")
    product_id = _forwarded("product_id")
    vendor = _forwarded("vendor")
    product = _forwarded("product")
    closed = _forwarded("closed")
    motion_callback = _forwarded("motion_callback")

    def on_motion(self, callback: Optional[Callable[[int, int, int, int], Any]]) -> None:
        """Calls callback(time, dx, dy, buttons) for every report: time in ns since the epoch,
        dx and dy in counts, buttons a bit set (BUTTON_*). It runs on the library's reader
        thread with the GIL held; an exception it raises is printed once and delivery goes on.
        None removes the callback and returns once no call of it runs (a callback may remove
        itself, or close its device). A callback that refers to its device keeps it alive
        until the callback is removed or the device closed."""
        self._native.on_motion(callback)

    def set_debug_level(self, level: int) -> None:
        self._native.set_debug_level(level)

    def close(self) -> None:
        """Removes the callback and releases the device (waiting until its reader thread has
        left the callback). RuntimeError while an open TransferFunction uses the device;
        nothing happens after the first close."""
        self._native.close()

    @staticmethod
    def idle(milliseconds: int) -> None:
        """Sleeps; reports keep arriving on their own thread."""
        _native.ZevozozuDevice.idle(milliseconds)

    def __repr__(self) -> str:
        return "ZevozozuDevice(closed)" if self.closed else "ZevozozuDevice(%r)" % self.uri


class DisplayDevice(_Closing):
    """A display made from a URI: "dummy:?ppi=96&bw=1920&bh=1080", "any:" (the X display).

    strict and the errors as for ZevozozuDevice."""

    def __init__(self, uri: str = "", *, strict: bool = False) -> None:
        self._native = _native.DisplayDevice(uri, strict)

    resolution = _forwarded("resolution", "Pixels per inch.")
    rate = _forwarded("rate", "Refresh rate in hertz.")
    bounds = _forwarded("bounds", "x, y, width and height in pixels.")
    size = _forwarded("size", "Width and height in millimetres.")
    uri = _forwarded("uri")
    expanded_uri = _forwarded("expanded_uri")
    closed = _forwarded("closed")

    def set_debug_level(self, level: int) -> None:
        self._native.set_debug_level(level)

    def close(self) -> None:
        """Releases the display; RuntimeError while an open TransferFunction uses it."""
        self._native.close()

    def __repr__(self) -> str:
        return "DisplayDevice(closed)" if self.closed else "DisplayDevice(%r)" % self.uri


class TransferFunction(_Closing):
    """A transfer function from device counts to display pixels, made from a URI ("sigmoid:",
    "constant:?cdgain=2", ...) for a device and a display.

    The function keeps both alive and, while it is open, neither can be closed. strict and the
    errors as for ZevozozuDevice."""

    def __init__(self, uri: str, device: ZevozozuDevice, display: DisplayDevice, *,
                 strict: bool = False) -> None:
        # The native side checks the types (TypeError naming the argument).
        self._native = _native.TransferFunction(uri, getattr(device, "_native", device),
                                                getattr(display, "_native", display), strict)
        self._device = device
        self._display = display

    def apply(self, dx, dy, time=None):
        """Whole pixels for dx, dy counts, as the C++ applyi: a tuple of two ints for two
        integers, of two int64 arrays (of dx's shape) for two integer arrays.

        time: ns since the epoch (an integer, or an integer array of dx's shape); None means
        now for one report and is refused for arrays of more than one element. Arrays are run
        element by element in one native call, the function's remainders carried from each
        element to the next exactly as repeated calls would. TypeError for a non-integer
        dtype, ValueError for shapes that differ or counts beyond 32 bits; each names the
        argument."""
        return self._native.apply(dx, dy, time)

    def apply_float(self, dx, dy, time=None):
        """Fractional pixels, as the C++ applyd: floats, or two float64 arrays; the arguments
        as for apply."""
        return self._native.apply_float(dx, dy, time)

    def clear_state(self) -> None:
        """Forgets the remainders and the motion history."""
        self._native.clear_state()

    uri = _forwarded("uri")
    expanded_uri = _forwarded("expanded_uri")

    @property
    def device(self) -> ZevozozuDevice:
        return self._device

    @property
    def display(self) -> DisplayDevice:
        return self._display

    closed = _forwarded("closed")

    def close(self) -> None:
        """Releases the function (after an apply running on another thread) and lets the
        device and the display close."""
        self._native.close()

    def __repr__(self) -> str:
        return "TransferFunction(closed)" if self.closed else "TransferFunction(%r)" % self.uri


class ZevozozuDeviceManager:
    """The process's list of attached devices (starting device discovery on first use)."""

    def __init__(self) -> None:
        self._native = _native.ZevozozuDeviceManager()

    def descriptors(self) -> List[ZevozozuDeviceDescriptor]:
        """The attached devices, in order of their URIs."""
        return self._native.descriptors()

    def unreadable_devices(self) -> List[Tuple[ZevozozuDeviceDescriptor, str]]:
        """The devices found but not usable (a node it may not open), each with the reason."""
        return self._native.unreadable_devices()

    def __len__(self) -> int:
        return len(self._native)

    def add_listener(self, listener: Callable[[ZevozozuDeviceDescriptor, bool], Any]) -> None:
        """Calls listener(descriptor, added) when a device arrives (added True, on the
        library's event thread) or leaves (False, on its reader thread), GIL held. Devices
        already attached are not told. Adding the same callable twice adds it once."""
        self._native.add_listener(listener)

    def remove_listener(self, listener: Callable[[ZevozozuDeviceDescriptor, bool], Any]) -> None:
        """Removes the listener; returns once it runs on no other thread."""
        self._native.remove_listener(listener)


def read_recording(path: str, cpi: float = 0.0):
    """Reads a recording (the format dararuduv-record and libinput record write) and returns
    (frames, description): frames a numpy structured array with the fields time (int64 ns),
    dx, dy (int32 counts) and buttons (int32), exactly the frames the device "replay:PATH"
    delivers with its recorded times; description a dict of the replay device (uri,
    expanded_uri, resolution, rate, vendor, product). cpi, when above 0, sets the device's
    resolution instead of the recording's. RuntimeError for a file that does not read."""
    return _native.read_recording(path, cpi)
