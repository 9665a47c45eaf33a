"""Shared fixtures of the module's tests: the C++ reference results, the
example files, and the memory layouts every array input must survive."""
import os
import subprocess

import numpy as np
import pytest

SOURCE_DIR = os.environ.get("TAVREL_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


class Reference:
    """The arrays reference_tool wrote: reference[case][name]."""

    def __init__(self, folder):
        self.folder = folder

    def __getitem__(self, case):
        prefix = case + "."
        return {f[len(prefix):-4]: np.load(os.path.join(self.folder, f))
                for f in os.listdir(self.folder) if f.startswith(prefix) and f.endswith(".npy")}


@pytest.fixture(scope="session")
def reference(tmp_path_factory):
    tool = os.environ.get("TAVREL_REFERENCE_TOOL")
    if not tool:
        pytest.skip("TAVREL_REFERENCE_TOOL is not set (run through ctest)")
    folder = tmp_path_factory.mktemp("reference")
    subprocess.run([tool, str(folder)], check=True)
    return Reference(str(folder))


@pytest.fixture(scope="session")
def examples():
    return os.path.join(SOURCE_DIR, "examples")


def layouts(a):
    """The same values in the layouts callers hand over: C order, Fortran
    order, a strided view into a larger array, a reversed view of a reversed
    copy, a read-only array, and a view at an odd address (unaligned); and
    the layouts whose rows are read in place: windows into wider arrays (rows
    further apart than their length, the elements around them 0 or the
    dtype's largest value, either of which would change a result if it were
    read) and rows in reverse order (a negative row stride)."""
    a = np.asarray(a)
    out = {"C": np.ascontiguousarray(a), "F": np.asfortranarray(a)}
    big = np.zeros(tuple(2 * s + 1 for s in a.shape), dtype=a.dtype)
    big[tuple(slice(1, None, 2) for _ in a.shape)] = a
    out["strided"] = big[tuple(slice(1, None, 2) for _ in a.shape)]
    flipped = np.ascontiguousarray(a[tuple(slice(None, None, -1) for _ in a.shape)])
    out["negative"] = flipped[tuple(slice(None, None, -1) for _ in a.shape)]
    if a.ndim >= 2:
        high = np.finfo(a.dtype).max if a.dtype.kind in "fc" else np.iinfo(a.dtype).max
        for fill in (0, high):
            wide = np.full(a.shape[:-1] + (a.shape[-1] + 5,), fill, dtype=a.dtype)
            wide[..., 2:2 + a.shape[-1]] = a
            out[f"window in {fill}"] = wide[..., 2:2 + a.shape[-1]]
        out["rows reversed"] = np.ascontiguousarray(a[::-1])[::-1]
    ro = a.copy()
    ro.flags.writeable = False
    out["read-only"] = ro
    buffer = np.zeros(a.nbytes + 1, np.uint8)
    unaligned = buffer[1:].view(a.dtype).reshape(a.shape)
    unaligned[...] = a
    out["unaligned"] = unaligned
    for name, v in out.items():
        assert np.array_equal(v, a), name
    return out
