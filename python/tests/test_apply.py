"""TransferFunction.apply and apply_float against the C++ loop of _dararuduv_reference: every
scheme, scalars and arrays, the remainders carried across array elements, and the checks of
the arguments."""

import numpy as np
import pytest

import _dararuduv_reference as reference
import dararuduv
from conftest import DEVICE_URI, DISPLAY_URI, SOURCE_DIR

COMPOSITION = SOURCE_DIR / "tests" / "fixtures" / "functions" / "chain_two.txt"
INTERP_DIR = SOURCE_DIR / "data" / "travik-zembra" / "windows" / "epp"

# One URI or more per scheme that a dummy device and display can make (the X server's own
# acceleration, "system:", needs a server and is left to the C++ tests).
FUNCTIONS = [
    "osx:", "windows:?slider=2", "interp:" + str(INTERP_DIR),
    "subpixel:?transFunc=constant%3A%3Fcdgain%3D2&widgetSize=5",
    "constant:?cdgain=2.7", "naive:?cdgain=0.3", "sigmoid:", "sigmoid:?gmin=0.5&gmax=9",
    "composition:" + str(COMPOSITION),
    "libinput:", "libinput:?profile=flat&speed=-0.5", "libinput:?speed=0.7&dpi=400",
    "libinput:?profile=custom&points=0,1.5,4&step=2",
    "libinput:?device=pointingstick&multiplier=0.5",
] + ["xorg:" + name for scheme, names, _ in reference.function_schemes() if scheme == "xorg"
     for name in names]


def test_every_scheme_has_a_case():
    covered = {uri.split(":")[0] for uri in FUNCTIONS}
    for scheme, _, needs in reference.function_schemes():
        assert scheme in covered or needs == "X11", scheme + " has no case in FUNCTIONS"


def stroke(count, seed):
    """Counts of a hand-like movement (slow, fast, reversals) at 125 Hz."""
    rng = np.random.default_rng(seed)
    speed = np.abs(np.sin(np.linspace(0, 6, count))) * 25
    dx = np.round(speed * rng.uniform(0.3, 1.2, count) * np.sign(np.sin(np.arange(count) / 40)))
    dy = np.round(rng.normal(0, 3, count))
    time = 1_700_000_000 * 10**9 + np.arange(count, dtype=np.int64) * 8_000_000
    return dx.astype(np.int64), dy.astype(np.int64), time


@pytest.fixture(params=FUNCTIONS)
def function(request, device, display):
    """A function of each case, and its URI as given (a composition's URI names its parts)."""
    with dararuduv.TransferFunction(request.param, device, display) as made:
        yield made, request.param


@pytest.mark.parametrize("fractional", [False, True])
def test_arrays_match_the_cpp_loop(function, fractional):
    function, uri = function
    dx, dy, time = stroke(600, seed=7)
    apply = function.apply_float if fractional else function.apply
    x, y = apply(dx, dy, time)
    want_x, want_y, _ = reference.loop(uri, DEVICE_URI, DISPLAY_URI, dx, dy, time,
                                       fractional)
    assert x.shape == dx.shape and x.dtype == (np.float64 if fractional else np.int64)
    np.testing.assert_array_equal(x, want_x)
    np.testing.assert_array_equal(y, want_y)
    assert np.any(x != 0), "the stroke moved nothing"


def test_scalars_match_the_cpp_loop_and_the_arrays(function):
    function, uri = function
    dx, dy, time = stroke(200, seed=3)
    want_x, want_y, _ = reference.loop(uri, DEVICE_URI, DISPLAY_URI, dx, dy, time)
    # Scalars first, then the same function carries on with arrays cut at odd places: the
    # remainders and the motion history go from one call to the next.
    got = [function.apply(int(a), int(b), int(t)) for a, b, t in zip(dx[:50], dy[:50], time[:50])]
    assert all(type(px) is int and type(py) is int for px, py in got)
    xs, ys = [np.array([g[0] for g in got])], [np.array([g[1] for g in got])]
    for start, stop in [(50, 51), (51, 120), (120, 120), (120, 200)]:
        x, y = function.apply(dx[start:stop], dy[start:stop], time[start:stop])
        xs.append(x)
        ys.append(y)
    np.testing.assert_array_equal(np.concatenate(xs), want_x)
    np.testing.assert_array_equal(np.concatenate(ys), want_y)


def test_remainders_carry_across_elements(device, display):
    # 2.5 x 96 ppi / 800 cpi = 0.3 pixels per count: each count alone rounds to nothing, the
    # remainders add up to a pixel every third or fourth count.
    with dararuduv.TransferFunction("constant:?cdgain=2.5", device, display) as function:
        ones = np.ones(10, dtype=np.int32)
        x, _ = function.apply(ones, 0 * ones, np.arange(10) * 8_000_000)
        assert x.sum() == 3 and x.max() == 1
        function.clear_state()
        assert function.apply(1, 0, 0) == (0, 0)


@pytest.mark.parametrize("dtype", [np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint32])
def test_integer_dtypes_and_lists_give_the_same_pixels(device, display, dtype):
    counts = [3, 5, 1, 7, 2]
    times = [i * 8_000_000 for i in range(5)]
    with dararuduv.TransferFunction("sigmoid:", device, display) as one, \
            dararuduv.TransferFunction("sigmoid:", device, display) as other:
        x, y = one.apply(np.array(counts, dtype=dtype), np.array(counts, dtype=dtype),
                         np.array(times, dtype=np.int64))
        want = other.apply(counts, counts, times)
        np.testing.assert_array_equal(x, want[0])
        np.testing.assert_array_equal(y, want[1])


def test_shapes_are_kept(device, display):
    with dararuduv.TransferFunction("constant:?cdgain=2", device, display) as function:
        dx = np.arange(12).reshape(3, 4)
        x, y = function.apply_float(dx, -dx, np.arange(12).reshape(3, 4) * 8_000_000)
        assert x.shape == (3, 4) and y.shape == (3, 4)
        assert x[2, 3] > 0 > y[2, 3]
        empty = function.apply(np.array([], dtype=np.int64), np.array([], dtype=np.int64))
        assert empty[0].shape == (0,)


def test_time_none(device, display):
    with dararuduv.TransferFunction("sigmoid:", device, display) as function:
        assert function.apply(10, 0) == function.apply(10, 0, None)
        assert function.apply([10], [0])[0].shape == (1,)
        with pytest.raises(ValueError, match="time: needed for arrays of more than one element"):
            function.apply([1, 2], [1, 2])


@pytest.mark.parametrize("arguments, error, message", [
    (([1.5, 2.0], [1, 2], [0, 1]), TypeError, "dx: expected integers, got an array of float64"),
    (([1, 2], ["a", "b"], [0, 1]), TypeError, "dy: expected integers"),
    (([1, 2], [1, 2], [0.0, 1.0]), TypeError, "time: expected integers"),
    (([1, 2], [1, 2, 3], [0, 1]), ValueError, r"dy: shape \(3,\) differs from dx's \(2,\)"),
    (([1, 2], [1, 2], [0, 1, 2]), ValueError, r"time: shape \(3,\) differs"),
    (([1, 2**31], [1, 2], [0, 1]), ValueError, r"dx\[1\]: 2147483648 counts is beyond"),
    (([1, 2], [1, 2], 5), TypeError, "time: expected an array like dx, got int"),
    ((1, [1], None), TypeError, "dx and dy must both be integers or both arrays"),
    ((1.0, 1, None), TypeError, "dx: expected an integer count, got float"),
    ((1, 2**40, None), ValueError, "dy: 1099511627776 counts is beyond"),
    ((1, 1, 2.5), TypeError, "time: expected integer nanoseconds"),
    # Beyond 64 bits, and unsigned values that would wrap into negative ones.
    ((2**70, 1, None), ValueError, "dx: 1180591620717411303424 counts is beyond 64 bits"),
    ((1, 1, 2**63), ValueError, "time: 9223372036854775808 nanoseconds is beyond 64 bits"),
    ((np.array([2**64 - 1], np.uint64), np.array([1], np.uint64), None), ValueError,
     "dx: 18446744073709551615 is beyond the range of int64"),
])
def test_bad_arguments_name_the_argument(device, display, arguments, error, message):
    with dararuduv.TransferFunction("sigmoid:", device, display) as function:
        with pytest.raises(error, match=message):
            function.apply(*arguments)
        with pytest.raises(error, match=message):
            function.apply_float(*arguments)


def test_numpy_scalars_count_as_scalars(device, display):
    with dararuduv.TransferFunction("constant:?cdgain=2", device, display) as one, \
            dararuduv.TransferFunction("constant:?cdgain=2", device, display) as other:
        assert one.apply(np.int32(40), np.int64(0), np.int64(0)) == other.apply(40, 0, 0)


def test_an_argument_that_closes_the_function_while_it_converts(device, display):
    # Converting the argument runs Python code (its __index__), which closes the function:
    # the call must then refuse, not use the freed function.
    function = dararuduv.TransferFunction("sigmoid:", device, display)

    class Closing:
        def __index__(self):
            function.close()
            return 1

    with pytest.raises(RuntimeError):
        function.apply(Closing(), 0, 0)
