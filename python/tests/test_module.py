"""The module as a whole: documentation from the headers, coverage of the
headers, the type stub, errors, and threads running in parallel."""
import ast
import os
import re
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import tavrel

# Declarations without a Python form of that name: operators (numpy's a - b
# serves), raw row pointers (numpy.asarray(surface) gives the pixels),
# complex numbers (Python's complex), and the accessors of FileError (the
# OSError's filename, strerror and errno), and batches of line views
# (ReadLine in a loop serves).
NOT_BOUND = {(".", "operator-"), ("Bitmap", "row"), ("Bitmap", "BytesPerPixel"), ("CompX", "init"),
             ("FAH", "Serve"),  # takes a C++ visitor; Python floods with Pop and Peek
             ("FileError", "path"), ("FileError", "reason"), ("FileError", "code"), ("Surface", "row"),
             ("TextReader", "ReadLines")}


def test_help_shows_the_header_comment(capsys):
    help(tavrel.Erode)
    text = capsys.readouterr().out
    assert "Grey-level erosion by a flat SE." in text
    assert "V2UC Erode(const V2UC& I, const V2UC& SE, int xcSE, int ycSE);" in text
    assert "<tavrel/morphology/erosion.h>" in text
    assert "Erode(I: numpy.ndarray[uint8, 2-D], SE: numpy.ndarray[uint8, 2-D], xcSE: int, ycSE: int)" in text
    help(tavrel.LabelCC)
    assert "Labels the 8-connected components" in capsys.readouterr().out
    assert "Structuring element (SE)" in tavrel.__doc__  # the family's conventions


def test_every_declaration_has_its_block():
    assert tavrel._undocumented == []


def test_every_public_function_of_the_headers_is_bound():
    missing = []
    for kind, scope, name, _types, header in tavrel._header_entries():
        if kind != "function" or (scope or ".", name) in NOT_BOUND or (scope, name) in NOT_BOUND:
            continue
        if name.startswith(("operator", "~")) or name == scope.split(".")[-1]:
            continue  # operators, constructors, destructors
        owner = tavrel
        for part in filter(None, scope.split(".")):
            owner = getattr(owner, part, None)
        if owner is None or not hasattr(owner, name):
            missing.append(f"{header}: {scope + '.' if scope else ''}{name}")
    assert missing == []


def test_the_stub_lists_every_public_name():
    path = os.path.join(os.path.dirname(tavrel.__file__), "tavrel.pyi")
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read())
    declared = {n.name for n in tree.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    declared |= {n.target.id for n in tree.body if isinstance(n, ast.AnnAssign)}
    public = {n for n in dir(tavrel) if not n.startswith("__")}
    assert public - declared == set()
    overloads = [n for n in tree.body if isinstance(n, ast.FunctionDef) and n.name == "Thr"]
    assert len(overloads) == 4 and all(o.decorator_list for o in overloads)


def test_file_errors_are_os_errors_with_the_path(tmp_path):
    bad = tmp_path / "not-a.tif"
    bad.write_bytes(b"this is no TIFF at all")
    with pytest.raises(OSError) as e:
        tavrel.TiffMPGetZ(bad)
    assert isinstance(e.value, tavrel.FileError)
    assert e.value.filename == str(bad) and str(bad) in str(e.value) and e.value.strerror


def test_outputs_come_back_after_the_return_value():
    mask = np.zeros((4, 6), np.uint8)
    mask[1, 1:3] = 255
    mask[3, 5] = 1
    diam, dh, dv, x1, y1 = tavrel.DiamFerretCC(mask)
    assert (diam.tolist(), dh.tolist(), dv.tolist(), x1.tolist(), y1.tolist()) == ([1, 1], [1, 1], [1, 1], [1, 5],
                                                                                   [1, 3])
    stretched, same = tavrel.DynamiqueCorrection(np.array([[10, 20], [30, 60]], np.uint8))
    assert stretched.tolist() == same.tolist() == [[0, 51], [102, 255]]


def test_two_threads_run_in_parallel():
    """Two threads of a long operation against one; the figure is printed,
    not asserted (the machine may be loaded or have one core)."""
    rng = np.random.default_rng(3)
    image = rng.integers(0, 256, size=(1536, 1536), dtype=np.uint8)
    se = tavrel.SEDisk(12)

    def run():
        for _ in range(3):
            out = tavrel.Erode(image, se, -1, -1)
        return out

    expected = run()
    t0 = time.perf_counter()
    run()
    one = time.perf_counter() - t0
    results = []
    threads = [threading.Thread(target=lambda: results.append(run())) for _ in range(2)]
    t0 = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    two = time.perf_counter() - t0
    assert len(results) == 2 and all(np.array_equal(r, expected) for r in results)
    print(f"\ntwo threads: {two * 1000:.0f} ms, one call: {one * 1000:.0f} ms, ratio {two / one:.2f} "
          f"(2.0 = serial, 1.0 = fully parallel; {os.cpu_count()} cores)")


def test_signatures_name_the_parameters_of_the_header():
    assert re.search(r"RecMorpho\(T: numpy\.ndarray\[uint8, 2-D\], M: numpy\.ndarray\[uint8, 2-D\]\)",
                     tavrel.RecMorpho.__doc__)
    assert tavrel.Erode(I=np.full((2, 2), 5, np.uint8), SE=tavrel.SEDisk(1), xcSE=-1, ycSE=-1).tolist() == [[5, 5],
                                                                                                          [5, 5]]


def test_large_result_buffers_come_back_rewritten_whole():
    """A label image of 4096 x 2048 (32 MiB) is large enough for its buffer to
    be kept once numpy frees it; the next result of that size gets it back,
    and every pixel of it is written again: no label of the busy image shows
    through the sparse one."""
    busy = (np.random.default_rng(13).random((2048, 4096)) > 0.5).astype(np.uint8)
    labels, n = tavrel.LabelCC(busy)
    assert n > 10000
    address = labels.ctypes.data
    del labels
    keeping, count, size = tavrel._kept_result_buffers()
    assert keeping == (count > 0 and size >= 2048 * 4096 * 4)
    sparse = np.zeros((2048, 4096), np.uint8)
    sparse[5, 7] = sparse[2000, 4000] = 255
    labels, n = tavrel.LabelCC(sparse)
    if keeping:
        assert labels.ctypes.data == address
    expected = np.zeros(sparse.shape, np.int32)
    expected[5, 7], expected[2000, 4000] = 1, 2
    assert n == 2 and np.array_equal(labels, expected)


def test_result_buffers_are_not_kept_with_glibc_defaults():
    code = ("import numpy as np, tavrel; a, _ = tavrel.LabelCC(np.ones((2048, 4096), np.uint8)); del a; "
            "print(tavrel._kept_result_buffers())")
    env = dict(os.environ, TAVREL_DEFAULT_MALLOC="1")
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True)
    assert out.stdout.strip() == "(False, 0, 0)"
