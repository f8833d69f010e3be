"""Checks a recording in the format of `libinput record` against the fields its readers use
(version 1, ndevices, and for the one device: node, evdev.name, evdev.id of 4 numbers,
evdev.codes, evdev.properties, udev.properties, events of evdev frames that each end in
SYN_REPORT), then prints its events, one line each: "frame seconds microseconds type code value".

Usage: python3 check_recording.py FILE. Exit status 1, with the problem on stderr, when a field
is missing or of the wrong kind; 2 when PyYAML is missing (the caller skips)."""

import sys

try:
    import yaml
except ImportError:
    print("PyYAML (python3-yaml) is not installed", file=sys.stderr)
    sys.exit(2)

path = sys.argv[1]


def fail(problem):
    print(f"{path}: {problem}", file=sys.stderr)
    sys.exit(1)


def is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def int_list(value, where, length=None):
    if not isinstance(value, list) or not all(is_int(v) for v in value):
        fail(f"{where} is not a list of numbers: {value!r}")
    if length is not None and len(value) != length:
        fail(f"{where} has {len(value)} numbers, not {length}: {value!r}")


with open(path, encoding="utf-8") as f:
    recording = yaml.safe_load(f)
if not isinstance(recording, dict):
    fail("not a mapping")
if recording.get("version") != 1:
    fail(f"version is {recording.get('version')!r}, not 1")
if recording.get("ndevices") != 1:
    fail(f"ndevices is {recording.get('ndevices')!r}, not 1")
devices = recording.get("devices")
if not isinstance(devices, list) or len(devices) != 1:
    fail(f"devices is not a list of one device: {devices!r}")
device = devices[0]
if not isinstance(device.get("node"), str):
    fail("the device has no node")
evdev = device.get("evdev")
if not isinstance(evdev, dict):
    fail("the device has no evdev mapping")
if not isinstance(evdev.get("name"), str):
    fail("evdev.name is not a text")
int_list(evdev.get("id"), "evdev.id", 4)
codes = evdev.get("codes")
if not isinstance(codes, dict) or not codes:
    fail("evdev.codes is not a mapping of types")
for event_type, type_codes in codes.items():
    if not is_int(event_type):
        fail(f"evdev.codes has a type that is not a number: {event_type!r}")
    int_list(type_codes, f"evdev.codes[{event_type}]")
int_list(evdev.get("properties"), "evdev.properties")
udev = device.get("udev")
if not isinstance(udev, dict) or not isinstance(udev.get("properties"), list):
    fail("udev.properties is not a list")
for prop in udev["properties"]:
    if not isinstance(prop, str) or "=" not in prop:
        fail(f"udev.properties holds {prop!r}, not KEY=value")
events = device.get("events")
if not isinstance(events, list):
    fail("events is not a list")
for number, frame in enumerate(events):
    if not isinstance(frame, dict) or not isinstance(frame.get("evdev"), list) or not frame["evdev"]:
        fail(f"event {number} is not an evdev frame: {frame!r}")
    for event in frame["evdev"]:
        int_list(event, f"event {number}", 5)
        if event[2] not in codes or event[3] not in codes[event[2]]:
            fail(f"event {number} has a code the device does not list: {event!r}")
        print(number, *event)
    if frame["evdev"][-1][2:4] != [0, 0]:
        fail(f"frame {number} does not end in SYN_REPORT")
