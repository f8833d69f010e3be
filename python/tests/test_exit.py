"""Leaving the interpreter with devices, displays, functions and callbacks open."""

import os
import pathlib
import subprocess
import sys

from conftest import DEVICE_URI

SCRIPT = pathlib.Path(__file__).with_name("exit_with_open_devices.py")


def run_child(*arguments, launcher=()):
    return subprocess.run([*launcher, sys.executable, str(SCRIPT), *arguments],
                          capture_output=True, text=True, timeout=60, env=dict(os.environ))


def test_exit_with_open_dummy_devices():
    child = run_child(DEVICE_URI)
    assert child.returncode == 0, child.stderr
    assert "leaving with 0 reports" in child.stdout
    assert "Fatal" not in child.stderr
