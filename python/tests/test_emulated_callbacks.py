"""Motion callbacks and the manager's listeners on the machine emulated by umockdev: a mouse
plugged after the device was made reaches a Python callback with its frames, a callback that
raises, a callback that closes its own device, removal while a call runs, dropped objects, and
a per-report callback at 1000 Hz."""

import gc
import sys
import threading
import time
import weakref

import pytest

import dararuduv
from conftest import DISPLAY_URI

pytestmark = pytest.mark.umockdev

PATIENCE_S = 10.0


class Reports:
    """A motion callback that keeps what it gets; waits for a number of reports."""

    def __init__(self):
        self.reports = []
        self.threads = set()
        self.arrived = threading.Condition()

    def __call__(self, time_ns, dx, dy, buttons):
        self.threads.add(threading.get_ident())
        with self.arrived:
            self.reports.append((time_ns, dx, dy, buttons))
            self.arrived.notify_all()

    def wait_for(self, count):
        with self.arrived:
            return self.arrived.wait_for(lambda: len(self.reports) >= count, PATIENCE_S)


def wait_until(predicate):
    deadline = time.monotonic() + PATIENCE_S
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.005)
    return True


@pytest.fixture(scope="module")
def mouse_fixture(machine):
    return machine.fixtures(["kind=mouse", "bus=usb", "format=evdev"])[0]


@pytest.fixture
def plugged(machine, mouse_fixture):
    """The mouse, plugged for one test."""
    assert machine.plug(mouse_fixture), "the mouse was never listed"
    yield mouse_fixture
    assert machine.unplug(mouse_fixture), "the mouse was never removed"


def test_a_mouse_plugged_later_reaches_the_callback(machine, mouse_fixture):
    arrivals = []
    manager = dararuduv.ZevozozuDeviceManager()
    listener = lambda descriptor, added: arrivals.append((descriptor.uri, added))
    manager.add_listener(listener)
    reports = Reports()
    with dararuduv.ZevozozuDevice("any:") as mouse:
        mouse.on_motion(reports)
        assert not mouse.active
        assert machine.plug(mouse_fixture)
        try:
            assert wait_until(lambda: mouse.active)
            uri = machine.fact(mouse_fixture, "uri")
            assert mouse.vendor_id == int(machine.fact(mouse_fixture, "vendorID"), 16)
            assert uri in [d.uri for d in manager.descriptors()] and len(manager) >= 1
            machine.move(mouse_fixture, [(3, -1), (-7, 2), (120, 40)], 2000)
            assert reports.wait_for(3)
            assert [r[1:3] for r in reports.reports] == [(3, -1), (-7, 2), (120, 40)]
            stamps = [r[0] for r in reports.reports]
            assert stamps == sorted(stamps) and abs(stamps[0] - dararuduv.TimeStamp.now()) < 10**10
            assert threading.get_ident() not in reports.threads  # the reader thread's
        finally:
            assert machine.unplug(mouse_fixture)
        assert wait_until(lambda: (uri, False) in arrivals)
        assert (uri, True) in arrivals
        manager.remove_listener(listener)


def test_a_callback_that_raises_is_reported_once_and_delivery_goes_on(plugged, machine,
                                                                      monkeypatch):
    reported = []
    monkeypatch.setattr(sys, "unraisablehook", reported.append)
    reports = Reports()

    def failing(*report):
        reports(*report)
        raise ArithmeticError("report %d" % len(reports.reports))

    with dararuduv.ZevozozuDevice("any:") as mouse:
        mouse.on_motion(failing)
        assert wait_until(lambda: mouse.active)
        machine.move(plugged, [(1, 0)] * 5, 2000)
        assert reports.wait_for(5)
        mouse.on_motion(None)
    assert len(reported) == 1
    assert isinstance(reported[0].exc_value, ArithmeticError)
    assert "report 1" in str(reported[0].exc_value)
    assert "motion callback" in str(reported[0].object)


def test_a_callback_closes_its_own_device(plugged, machine):
    mouse = dararuduv.ZevozozuDevice("any:")
    calls = []

    def close_on_first(*report):
        calls.append(report)
        mouse.close()

    mouse.on_motion(close_on_first)
    assert wait_until(lambda: mouse.active)
    machine.move(plugged, [(2, 2)] * 4, 2000)
    assert wait_until(lambda: mouse.closed)
    time.sleep(0.1)
    assert len(calls) == 1
    with pytest.raises(RuntimeError, match="closed"):
        mouse.resolution


def test_removing_the_callback_waits_for_the_running_call(plugged, machine):
    entered, left = threading.Event(), threading.Event()

    def slow(*report):
        entered.set()
        time.sleep(0.3)  # releases the GIL: the remover runs meanwhile
        left.set()

    with dararuduv.ZevozozuDevice("any:") as mouse:
        mouse.on_motion(slow)
        assert wait_until(lambda: mouse.active)
        machine.move(plugged, [(1, 1)], 0)
        assert entered.wait(PATIENCE_S)
        mouse.on_motion(None)
        assert left.is_set(), "on_motion(None) returned while the callback ran"
        assert mouse.motion_callback is None


def test_close_on_another_thread_while_the_callback_uses_the_device(plugged, machine):
    mouse = dararuduv.ZevozozuDevice("any:")
    seen, errors = [], []

    def using(*report):
        try:
            seen.append(mouse.resolution)
        except RuntimeError as error:
            errors.append(error)

    mouse.on_motion(using)
    assert wait_until(lambda: mouse.active)
    writer = threading.Thread(target=machine.move, args=(plugged, [(1, 0)] * 300, 500))
    writer.start()
    assert wait_until(lambda: len(seen) >= 5)
    mouse.close()  # waits for the reader, which waits for the GIL: released meanwhile
    count = len(seen) + len(errors)
    writer.join()
    time.sleep(0.05)
    assert len(seen) + len(errors) == count, "the callback ran after close()"


def test_dropped_objects_are_freed_and_called_no_more(plugged, machine):
    reports = Reports()
    mouse = dararuduv.ZevozozuDevice("any:")
    function = dararuduv.TransferFunction("sigmoid:", mouse, dararuduv.DisplayDevice(DISPLAY_URI))
    mouse.on_motion(reports)
    assert wait_until(lambda: mouse.active)
    native = weakref.ref(mouse._native)
    del mouse, function
    gc.collect()
    assert native() is None
    machine.move(plugged, [(4, 4)] * 3, 2000)
    time.sleep(0.2)
    assert reports.reports == []


def test_a_per_report_callback_at_1000_hz_loses_no_frame(plugged, machine):
    count = 3000
    received = []
    with dararuduv.ZevozozuDevice("any:") as mouse, \
            dararuduv.DisplayDevice(DISPLAY_URI) as screen, \
            dararuduv.TransferFunction("sigmoid:", mouse, screen) as gain:
        def on_report(time_ns, dx, dy, buttons):
            received.append(gain.apply(dx, dy, time_ns))

        mouse.on_motion(on_report)
        assert wait_until(lambda: mouse.active)
        started = time.monotonic()
        machine.move(plugged, [(1 + i % 9, -(i % 4)) for i in range(count)], 1000)
        assert wait_until(lambda: len(received) >= count)
        elapsed = time.monotonic() - started
        time.sleep(0.05)
        mouse.on_motion(None)
    lost = count - len(received)
    print("1000 Hz callback: %d reports in %.2f s (%.0f Hz), %d lost"
          % (count, elapsed, count / elapsed, lost))
    assert lost == 0
