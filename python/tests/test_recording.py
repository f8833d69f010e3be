"""read_recording: the frames of the replay device as a numpy structured array; a function's
apply over its columns gives the pixels of dararuduv-replay."""

import csv
import io
import subprocess

import numpy as np
import pytest

import dararuduv
from conftest import BIN_DIR, RECORDINGS

TOOL_DISPLAY = "dummy:?ppi=110&bw=1920&bh=1080&hz=60"  # dararuduv-replay's default


@pytest.mark.parametrize("name", ["mouse-10-frames.yml", "libinput-record-usb-mouse.yml",
                                  "plain-two-frames.yml"])
@pytest.mark.parametrize("function_uri", ["sigmoid:", "constant:?cdgain=3", "windows:"])
def test_apply_over_a_recording_reproduces_the_replay_tool(name, function_uri):
    path = str(RECORDINGS / name)
    frames, description = dararuduv.read_recording(path)
    assert frames.dtype.names == ("time", "dx", "dy", "buttons")
    assert description["uri"].startswith("replay:" + path)

    tool = subprocess.run([str(BIN_DIR / "dararuduv-replay"), path, "--function", function_uri,
                           "--csv"], capture_output=True, text=True, check=True)
    rows = list(csv.DictReader(io.StringIO(tool.stdout)))
    assert len(rows) == len(frames) > 0
    column = lambda key, kind: np.array([kind(row[key]) for row in rows])
    np.testing.assert_array_equal(frames["time"], column("timestamp_ns", int))
    np.testing.assert_array_equal(frames["dx"], column("dx", int))
    np.testing.assert_array_equal(frames["buttons"], column("buttons", int))

    # The device the recording describes (its resolution) and the tool's display.
    with dararuduv.ZevozozuDevice("dummy:?cpi=%r" % description["resolution"]) as device, \
            dararuduv.DisplayDevice(TOOL_DISPLAY) as display, \
            dararuduv.TransferFunction(function_uri, device, display) as whole, \
            dararuduv.TransferFunction(function_uri, device, display) as fractional:
        px, py = whole.apply(frames["dx"], frames["dy"], frames["time"])
        fx, fy = fractional.apply_float(frames["dx"], frames["dy"], frames["time"])
    np.testing.assert_array_equal(px, column("px1", int))
    np.testing.assert_array_equal(py, column("py1", int))
    np.testing.assert_array_equal(fx, column("fx1", float))
    np.testing.assert_array_equal(fy, column("fy1", float))


def test_cpi_overrides_the_recording(tmp_path):
    frames, description = dararuduv.read_recording(str(RECORDINGS / "mouse-10-frames.yml"),
                                                   cpi=1600)
    assert description["resolution"] == 1600.0 and len(frames) == 10


def test_a_malformed_recording_names_the_file_and_line(tmp_path):
    broken = tmp_path / "broken.yml"
    broken.write_text("version: 1\ndevices:\n  - events:\n    - evdev:\n      - [0, x, 2, 0, 1]\n")
    with pytest.raises(RuntimeError, match="broken.yml:5"):
        dararuduv.read_recording(str(broken))


def test_the_readme_analysis_example_runs(capsys):
    """The README's second Python block, on a recording of the fixtures."""
    readme = (RECORDINGS.parent.parent.parent / "README.md").read_text()
    section = readme[readme.index("## Python"):readme.index("## The tools")]
    blocks = section.split("```python\n")[1:]
    example = blocks[1][:blocks[1].index("```")]
    path = str(RECORDINGS / "libinput-record-usb-mouse.yml")
    exec(compile(example.replace('"stroke.yml"', repr(path)), "README.md", "exec"), {})
    lines = capsys.readouterr().out.splitlines()
    assert [line.split()[0] for line in lines] == ["constant:?cdgain=3", "sigmoid:"]
    assert all(float(line.split()[1]) > 0 for line in lines)
