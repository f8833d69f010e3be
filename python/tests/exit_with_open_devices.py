"""Run by test_exit and test_emulated_exit in a child interpreter: makes devices, a function and
callbacks, then leaves the interpreter with all of them open.

    exit_with_open_devices.py DEVICE_URI
    exit_with_open_devices.py --emulated FRAMES

With --emulated (under umockdev-wrapper) the child emulates a machine of its own with one
mouse, moves it from a native thread without end, registers a listener, waits for FRAMES reports and
leaves while reports keep arriving at its callback."""

import sys
import threading

import dararuduv

emulated = sys.argv[1] == "--emulated"
if emulated:
    import _dararuduv_machine as machine

    machine.start()
    mouse = machine.fixtures(["kind=mouse", "bus=usb", "format=evdev"])[0]
device = dararuduv.ZevozozuDevice("any:" if emulated else sys.argv[1])
display = dararuduv.DisplayDevice("dummy:?ppi=96")
function = dararuduv.TransferFunction("sigmoid:", device, display)
frames = int(sys.argv[2]) if emulated else 0
enough = threading.Event()
received = []


def on_motion(time_ns, dx, dy, buttons):
    received.append(function.apply(dx, dy, time_ns))
    if len(received) >= frames:
        enough.set()


device.on_motion(on_motion)
if emulated:
    dararuduv.ZevozozuDeviceManager().add_listener(lambda descriptor, added: None)
    if not machine.plug(mouse):
        sys.exit("the mouse was never listed")
    machine.move_forever(mouse, 2, 1, 1000)
    if not enough.wait(20):
        sys.exit("only %d reports arrived" % len(received))
print("leaving with %d reports" % len(received), flush=True)
