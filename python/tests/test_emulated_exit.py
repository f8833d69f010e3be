"""Leaving the interpreter while a mouse's reports reach a Python callback that uses a transfer
function and a listener is registered: a child interpreter under umockdev-wrapper, with an
emulated machine of its own."""

import os

import pytest

from test_exit import run_child

pytestmark = pytest.mark.umockdev


@pytest.mark.parametrize("frames", [1, 200])
def test_exit_while_reports_arrive(frames):
    child = run_child("--emulated", str(frames),
                      launcher=[os.environ["DARARUDUV_UMOCKDEV_WRAPPER"]])
    assert child.returncode == 0, child.stdout + child.stderr
    assert "leaving with" in child.stdout
    assert "Fatal" not in child.stderr
