"""Arrays in and out: every container type in every memory layout, the
dtypes and ranks refused, degenerate and oversized shapes, and the
conversions compared with the C++ results."""
import numpy as np
import pytest

import tavrel
from conftest import layouts

DTYPES = {"uint8": np.uint8, "int32": np.int32, "uint32": np.uint32, "float64": np.float64,
          "complex128": np.complex128}
# The container types: (dtype, rank). 1-D uint32 is no container of the library.
CONTAINERS = [(d, r) for d in DTYPES for r in (1, 2, 3) if not (d == "uint32" and r == 1)]


def sample(dtype, shape, seed=1):
    rng = np.random.default_rng(seed)
    a = rng.integers(0, 250, size=shape)
    if dtype == "complex128":
        return (a + 1j * rng.integers(-9, 9, size=shape)).astype(np.complex128)
    if dtype == "float64":
        return a / 7.0 - 3.0
    return a.astype(DTYPES[dtype])


@pytest.mark.parametrize("dtype,rank", CONTAINERS, ids=[f"{d}-{r}D" for d, r in CONTAINERS])
def test_every_container_round_trips_in_every_layout(dtype, rank):
    shape = (4, 5, 3)[:rank]
    a = sample(dtype, shape)
    size = list(reversed(shape))  # Resize takes W, H, Z
    for name, view in layouts(a).items():
        out = tavrel.Resize(view, *size)
        assert out.dtype == DTYPES[dtype] and out.shape == a.shape, name
        assert np.array_equal(out, a), name
        assert out.flags.c_contiguous and out.flags.writeable


@pytest.mark.parametrize("rank", [1, 2, 3])
def test_resize_keeps_the_overlap_and_zero_fills(rank):
    a = sample("int32", (3, 4, 2)[:rank])
    bigger = tuple(s + 2 for s in a.shape)
    out = tavrel.Resize(a, *reversed(bigger))
    expected = np.zeros(bigger, np.int32)
    expected[tuple(slice(0, s) for s in a.shape)] = a
    assert np.array_equal(out, expected)


@pytest.mark.parametrize("value,why", [
    (np.zeros((3, 3), np.float64), "float64 for uint8"),
    (np.zeros((3, 3), np.int64), "int64 for uint8"),
    (np.zeros((3, 3), np.bool_), "bool for uint8"),
    (np.zeros((3, 3), np.int8), "int8 for uint8"),
    (np.zeros(9, np.uint8), "1-D for 2-D"),
    (np.zeros((1, 3, 3), np.uint8), "3-D for 2-D"),
    (np.zeros((), np.uint8), "0-D for 2-D"),
    ([[1, 2], [3]], "ragged list"),
    ([[1.5, 2]], "list of non-integers"),
    ([[300, 2]], "list value beyond uint8"),
    ("abc", "text"),
    (None, "None"),
], ids=lambda v: v if isinstance(v, str) else None)
def test_wrong_dtype_or_rank_raises_type_error_naming_the_expected_array(value, why):
    with pytest.raises(TypeError) as e:
        tavrel.Erode(value, tavrel.SEDisk(1), -1, -1)
    assert "numpy.ndarray[uint8, 2-D]" in str(e.value), why


def test_big_endian_arrays_are_refused():
    with pytest.raises(TypeError, match=r"numpy.ndarray\[int32, 2-D\]"):
        tavrel.ToV2D(np.zeros((2, 2), dtype=">i4"))
    assert tavrel.ToV2D(np.zeros((2, 2), dtype="<i4")).dtype == np.float64


def test_lists_convert_when_every_value_is_exact():
    assert np.array_equal(tavrel.Erode([[9, 9, 9], [9, 1, 9], [9, 9, 9]], [[0, 1, 0], [1, 1, 1], [0, 1, 0]], -1, -1),
                          [[9, 1, 9], [1, 1, 1], [9, 1, 9]])
    assert tavrel.ToVD([1, 2, 3]).tolist() == [1.0, 2.0, 3.0]   # the int form: exact ints
    assert tavrel.Thr(np.arange(6, dtype=np.uint8).reshape(2, 3), [2, 4], 0).tolist() == [[0, 0, 128], [128, 255, 255]]


def test_empty_and_single_pixel_images():
    for shape in [(0, 0), (0, 5), (5, 0), (1, 1), (1, 7), (7, 1)]:
        a = np.full(shape, 200, np.uint8)
        out = tavrel.Erode(a, tavrel.SEDisk(1), -1, -1)
        assert out.dtype == np.uint8
        if shape[0] and shape[1]:
            assert np.array_equal(out, a)
        labels, n = tavrel.LabelCC(a)
        assert n == (1 if a.size else 0)
    # An image without rows has no width either: (0, 0) whatever was asked.
    assert tavrel.Resize(np.zeros((0, 4), np.uint8), 4, 0).shape == (0, 0)
    assert tavrel.CreateV3D(0, 0, 2).shape == (2, 0, 0)


def test_dimensions_beyond_int_are_refused_without_copying():
    huge = np.lib.stride_tricks.as_strided(np.zeros(1, np.uint8), shape=(1, 2 ** 31), strides=(0, 0))
    with pytest.raises(ValueError, match="2147483647"):
        tavrel.Erode(huge, tavrel.SEDisk(1), -1, -1)


def test_broadcast_views_are_read_as_their_values():
    row = np.arange(5, dtype=np.uint8)
    view = np.broadcast_to(row, (3, 5))
    assert np.array_equal(tavrel.Resize(view, 5, 3), np.tile(row, (3, 1)))


def test_negative_sizes_raise_value_error():
    with pytest.raises(ValueError):
        tavrel.CreateV2UC(-1, 3)


def test_degenerate_arrays_never_crash_any_array_function():
    """Every overload whose parameters are all arrays and numbers, called with
    empty, single-pixel and thin arrays and small or negative numbers."""
    import itertools
    import re
    shapes = {1: [(0,), (1,), (3,)], 2: [(0, 0), (1, 1), (3, 1), (1, 3), (2, 3)], 3: [(0, 0, 0), (1, 1, 1), (2, 3, 1)]}
    numbers = {"int": [-1, 0, 1, 3], "float": [0.0, -1.5, float("nan")], "bool": [False]}
    called = 0
    for name in dir(tavrel):
        fn = getattr(tavrel, name)
        if not callable(fn) or isinstance(fn, type) or name.startswith("_"):
            continue
        for line in (fn.__doc__ or "").splitlines():
            m = re.match(r"^(?:\d+\. )?" + name + r"\((.*)\) ->", line.strip())
            if not m or not m.group(1):
                continue
            choices = []
            for p in re.split(r", (?=\w+: )", m.group(1)):
                kind = p.split(": ", 1)[1]
                a = re.match(r"numpy\.ndarray\[(\w+), (\d)-D\]", kind)
                if a:
                    choices.append([np.full(s, 7, DTYPES[a.group(1)]) for s in shapes[int(a.group(2))]])
                elif kind in numbers:
                    choices.append(numbers[kind])
                else:
                    break
            else:
                for args in itertools.islice(itertools.product(*choices), 60):
                    try:
                        fn(*args)
                        called += 1
                    except (ValueError, MemoryError):
                        called += 1
                    except TypeError as e:  # a number out of a byte's range
                        assert "incompatible function arguments" in str(e)
    assert called > 500


def test_conversions_match_the_cpp_results(reference):
    ref = reference["containers"]
    for name, I in layouts(ref["I"]).items():
        assert np.array_equal(tavrel.ToV2D(I), ref["ToV2D"]), name
        assert np.array_equal(tavrel.ToV2UC(I), ref["ToV2UC_int"]), name
    D = ref["D"]
    assert np.array_equal(tavrel.ToV2UC(np.asfortranarray(D)), ref["ToV2UC_double"])
    C = tavrel.ToV2CX(D, tavrel.ToV2D(tavrel.ToV2UC(D)))
    assert np.array_equal(C, ref["ToV2CX"])
    assert np.array_equal(C, D + 1j * ref["ToV2UC_double"])
    assert np.array_equal(tavrel.GetMod(C), ref["GetMod"])
    assert np.array_equal(tavrel.GetRe(C[::2, ::3]), D[::2, ::3])
    V = ref["V"]
    assert np.array_equal(tavrel.ToV3CX(V[:, ::-1][:, ::-1]), ref["ToV3CX"])
    assert np.array_equal(tavrel.Rescale(V), ref["Rescale3"])


def test_complex_vectors_and_accessors():
    re_, im = np.array([1.0, -2.0, 3.5]), np.array([0.5, 0.0, -1.0])
    c = tavrel.ToVCX(re_, im)
    assert c.dtype == np.complex128 and np.array_equal(c, re_ + 1j * im)
    assert np.array_equal(tavrel.GetIm(c), im)
    assert np.array_equal(tavrel.CreateVCX(2, 1.0, -1.0), [1 - 1j, 1 - 1j])
    v = np.zeros((4, 3, 2), np.float64)
    assert (tavrel.GetW(v), tavrel.GetH(v), tavrel.GetZ(v)) == (2, 3, 4)
    assert tavrel.GetW(np.zeros((5, 0), np.uint8)) == 0
    assert tavrel.ToList(np.array([1.0, 2.0])) == [1.0, 2.0]
