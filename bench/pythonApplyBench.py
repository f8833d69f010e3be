"""TransferFunction.apply on numpy arrays of 10^6 reports beside a C++ loop of applyi / applyd
calls over the same counts (python/tests/pythonReferenceLoop.cpp), in one process; run by
scripts/bench --python with the build tree's package and test modules on PYTHONPATH.

The Python figure is the whole call as a script pays it: checking and converting the arguments,
allocating the results, the native loop. The C++ figure is the loop alone, writing into arrays
allocated before it. Target: apply costs at most 1.5 times the C++ loop.

Both write 16 MB of results per call. Where the C library's allocator hands back memory that an
earlier call freed, writing it costs nothing extra; where it maps fresh memory (glibc does for
blocks this large unless told otherwise), the kernel's first touch of each page costs about 5 ns
per report. scripts/bench runs this twice: as the allocator is by default, and with
MALLOC_MMAP_THRESHOLD_ and MALLOC_TRIM_THRESHOLD_ set so that it keeps freed memory (--memory
names the condition in the header)."""

import argparse
import statistics
import time

import numpy as np

import _dararuduv_reference as reference
import dararuduv

DEVICE = "dummy:?cpi=800&hz=1000"
DISPLAY = "dummy:?ppi=110&bw=1920&bh=1080&hz=60"
FUNCTIONS = ["constant:", "naive:", "sigmoid:", "windows:", "xorg:classic"]
TARGET_RATIO = 1.5


def stroke(count):
    """Counts of strokes that speed up and slow down (0 to 60 counts per report), 1000 Hz."""
    rng = np.random.default_rng(20240601)
    phase = np.cumsum(rng.uniform(0.001, 0.02, count))
    speed = 30 * (1 - np.cos(phase))
    angle = np.cumsum(rng.normal(0, 0.02, count))
    dx = np.round(speed * np.cos(angle)).astype(np.int64)
    dy = np.round(speed * np.sin(angle)).astype(np.int64)
    times = 1_700_000_000 * 10**9 + np.arange(count, dtype=np.int64) * 1_000_000
    return dx, dy, times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--reports", type=int, default=10**6)
    parser.add_argument("--memory", default="the allocator's defaults")
    options = parser.parse_args()
    dx, dy, times = stroke(options.reports)
    print("Python apply over numpy arrays of %d reports against the C++ loop, ns per report "
          "(median of %d runs; memory: %s)" % (options.reports, options.runs, options.memory))
    print("%-14s %9s %9s %7s %9s %9s %7s %8s  %s"
          % ("function", "C++ int", "apply", "ratio", "C++ float", "apply_f", "ratio",
             "target", "verdict"))
    missed = 0
    with dararuduv.ZevozozuDevice(DEVICE) as device, dararuduv.DisplayDevice(DISPLAY) as display:
        for uri in FUNCTIONS:
            figures = []
            for fractional in (False, True):
                native, python = [], []
                for _ in range(options.runs):
                    *_, loop_ns = reference.loop(uri, DEVICE, DISPLAY, dx, dy, times, fractional)
                    native.append(loop_ns / options.reports)
                    with dararuduv.TransferFunction(uri, device, display) as function:
                        apply = function.apply_float if fractional else function.apply
                        start = time.perf_counter_ns()
                        apply(dx, dy, times)
                        python.append((time.perf_counter_ns() - start) / options.reports)
                ratio = statistics.median(p / n for p, n in zip(python, native))
                figures += [statistics.median(native), statistics.median(python), ratio]
            verdict = "met" if max(figures[2], figures[5]) <= TARGET_RATIO else "MISSED"
            missed += verdict != "met"
            print("%-14s %9.1f %9.1f %7.2f %9.1f %9.1f %7.2f %8s  %s"
                  % (uri, *figures, "<= %.1f" % TARGET_RATIO, verdict))
    print("ratio = apply / C++ loop (median of the runs' ratios); python targets missed: %d"
          % missed)


if __name__ == "__main__":
    main()
