"""Fixtures of the package's tests: dummy devices and displays, the C++ reference loop and, for
the tests marked umockdev, the machine emulated by umockdev (_dararuduv_machine).

ctest (python/tests/CMakeLists.txt) puts the build tree's package and the test modules on
sys.path and sets DARARUDUV_SOURCE_DIR and DARARUDUV_BIN_DIR."""

import os
import pathlib

import pytest

import dararuduv

SOURCE_DIR = pathlib.Path(os.environ["DARARUDUV_SOURCE_DIR"])
BIN_DIR = pathlib.Path(os.environ["DARARUDUV_BIN_DIR"])
RECORDINGS = SOURCE_DIR / "tests" / "fixtures" / "recordings"
DEVICE_URI = "dummy:?cpi=800"
DISPLAY_URI = "dummy:?ppi=96&bw=1920&bh=1080"


def pytest_configure(config):
    config.addinivalue_line("markers", "umockdev: runs on the machine emulated by umockdev")


@pytest.fixture
def device():
    with dararuduv.ZevozozuDevice(DEVICE_URI) as made:
        yield made


@pytest.fixture
def display():
    with dararuduv.DisplayDevice(DISPLAY_URI) as made:
        yield made


@pytest.fixture(scope="module")
def machine():
    """The emulated machine, started before anything starts the device manager; every fixture
    plugged by a test is unplugged after it."""
    import _dararuduv_machine as emulated

    emulated.start()
    yield emulated
    assert emulated.unplug_all(), "devices still attached after the tests"
