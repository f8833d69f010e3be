"""The classes on dummy devices and displays: properties, URIs, errors, close() and the rules
that keep a transfer function's device and display alive."""

import gc
import sys
import weakref

import pytest

import dararuduv
from conftest import DEVICE_URI, DISPLAY_URI


def test_device_and_display_properties(device, display):
    assert device.resolution == 800.0
    assert device.rate > 0
    assert device.uri == DEVICE_URI
    assert "cpi=800" in device.expanded_uri and device.expanded_uri.startswith("dummy:")
    assert display.resolution == 96.0
    assert display.bounds[2:] == (1920.0, 1080.0)
    assert len(display.size) == 2
    assert "ppi=96" in display.uri and "bw=1920" in display.expanded_uri
    assert not device.closed and not display.closed


def test_function_properties(device, display):
    with dararuduv.TransferFunction("constant:?cdgain=2", device, display) as function:
        assert function.uri == "constant:?cdgain=2"
        assert function.expanded_uri.startswith("constant:?cdgain=2")
        assert function.device is device and function.display is display
    assert function.closed


@pytest.mark.parametrize("make, message", [
    (lambda: dararuduv.ZevozozuDevice("nosuch:"), 'Unsupported zevozozu device: "nosuch:"'),
    (lambda: dararuduv.DisplayDevice("nosuch:"), 'Unsupported display device: "nosuch:"'),
    (lambda: dararuduv.ZevozozuDevice("dummy:?cpi=many", strict=True), "cpi"),
    (lambda: dararuduv.ZevozozuDevice("dummy:?bogus=1", strict=True), "bogus"),
    (lambda: dararuduv.DisplayDevice("dummy:?ppi=wide", strict=True), "ppi"),
])
def test_unsupported_or_invalid_uris_raise_value_error(make, message):
    with pytest.raises(ValueError, match=message.replace("?", r"\?")):
        make()


@pytest.mark.parametrize("uri, message", [
    ("nosuch:", "Unsupported"),
    ("", "empty URI"),
    ("constant:?cdgain=x", "cdgain"),
])
def test_function_uris_raise_value_error(device, display, uri, message):
    with pytest.raises(ValueError, match=message):
        dararuduv.TransferFunction(uri, device, display, strict=True)


def test_lenient_check_warns_and_makes_the_device(capfd):
    with dararuduv.ZevozozuDevice("dummy:?bogus=1") as made:
        assert made.uri.startswith("dummy:")
    assert "bogus" in capfd.readouterr().err


def test_construction_failures_raise_runtime_error(tmp_path):
    with pytest.raises(RuntimeError, match="nothing.yml"):
        dararuduv.ZevozozuDevice("replay:" + str(tmp_path / "nothing.yml"))
    with pytest.raises(RuntimeError, match="nothing.yml"):
        dararuduv.read_recording(str(tmp_path / "nothing.yml"))


def test_wrong_argument_types(device, display):
    with pytest.raises(TypeError, match="device must be a ZevozozuDevice"):
        dararuduv.TransferFunction("sigmoid:", display, display)
    with pytest.raises(TypeError, match="display must be a DisplayDevice"):
        dararuduv.TransferFunction("sigmoid:", device, "dummy:")
    with pytest.raises(TypeError, match="callable"):
        device.on_motion(42)


def test_close_of_a_used_device_or_display_is_refused(device, display):
    function = dararuduv.TransferFunction("sigmoid:", device, display)
    for used in (device, display):
        with pytest.raises(RuntimeError, match="still used by 1 open TransferFunction"):
            used.close()
        assert not used.closed
    function.close()
    function.close()  # a second close does nothing
    device.close()
    display.close()
    assert device.closed and display.closed


def test_use_after_close_raises_runtime_error(device, display):
    function = dararuduv.TransferFunction("sigmoid:", device, display)
    function.close()
    device.close()
    display.close()
    for use in (lambda: function.apply(1, 1), lambda: function.apply([1], [1], [0]),
                lambda: function.uri, lambda: function.clear_state(),
                lambda: device.resolution, lambda: device.on_motion(None),
                lambda: display.bounds):
        with pytest.raises(RuntimeError, match="closed"):
            use()
    with pytest.raises(RuntimeError, match="ZevozozuDevice: closed"):
        dararuduv.TransferFunction("sigmoid:", device, dararuduv.DisplayDevice(DISPLAY_URI))


def test_a_function_keeps_its_device_and_display_alive():
    device = dararuduv.ZevozozuDevice(DEVICE_URI)
    display = dararuduv.DisplayDevice(DISPLAY_URI)
    function = dararuduv.TransferFunction("sigmoid:", device, display)
    native_device = weakref.ref(device._native)
    native_display = weakref.ref(display._native)
    del device, display
    gc.collect()
    assert native_device() is not None and native_display() is not None
    assert function.apply(200, 0, dararuduv.TimeStamp.now())[0] > 0
    assert function.device.resolution == 800.0
    native_function = weakref.ref(function._native)
    del function
    gc.collect()
    assert native_function() is None
    assert native_device() is None and native_display() is None


def test_dropping_a_device_with_a_callback_frees_it():
    device = dararuduv.ZevozozuDevice(DEVICE_URI)
    device.on_motion(lambda *report: None)
    native = weakref.ref(device._native)
    del device
    gc.collect()
    assert native() is None


def test_timestamp_helpers():
    now = dararuduv.TimeStamp.now()
    assert now % 1000 == 0 and now > 1_600_000_000 * dararuduv.TimeStamp.ONE_SECOND
    text = dararuduv.TimeStamp.to_string(1_500_000_000_123_456_789)
    assert text == "2017-07-14T02:40:00.123456789Z"
    assert dararuduv.TimeStamp.from_string(text) == 1_500_000_000_123_456_789
    assert dararuduv.TimeStamp.UNDEFINED == -2**63


def test_close_waits_for_an_apply_on_another_thread(device, display):
    import threading
    import numpy as np

    import time

    count = 4 * 10**6  # some 0.5 s of the predictable scheme
    function = dararuduv.TransferFunction("xorg:classic", device, display)
    results = []
    counts = np.ones(count, dtype=np.int64)
    times = np.arange(count, dtype=np.int64) * 1_000_000
    worker = threading.Thread(target=lambda: results.append(function.apply(counts, counts, times)))
    worker.start()
    time.sleep(0.05)  # the worker takes the GIL, checks its arguments and starts the loop
    function.close()  # waits for the apply (the GIL released), then releases the function
    assert len(results) == 1, "close() returned before the apply"
    worker.join()
    assert function.closed and results[0][0].shape == (count,)
    device.close()  # no user left


def test_read_recording_refuses_paths_a_uri_cannot_carry(tmp_path):
    odd = tmp_path / "stroke?loop=1.yml"
    odd.write_text("version: 1\n")
    with pytest.raises(ValueError, match="holds '\\?' or '#'"):
        dararuduv.read_recording(str(odd))


def test_a_bound_method_listener_is_removed_by_an_equal_one():
    class Watcher:
        def on_device(self, *arguments):
            pass

    watcher = Watcher()
    manager = dararuduv.ZevozozuDeviceManager()
    before = sys.getrefcount(watcher)
    manager.add_listener(watcher.on_device)
    manager.add_listener(watcher.on_device)  # equal: registered once
    manager.remove_listener(watcher.on_device)
    gc.collect()
    assert sys.getrefcount(watcher) == before
