"""Curve files and instrument exports from Python: files written by the C++
reference tool read back, the same files written from Python byte for byte,
curves of different lengths kept whole, and files written by numpy."""
import os

import numpy as np

import tavrel


def reference_file(reference, name):
    return os.path.join(reference.folder, "datafiles." + name)


def test_curve_files_match_the_cpp_ones(reference, tmp_path):
    ref = reference["datafiles"]
    ok, tabx, taby, tabt, R, G, B, A = tavrel.LectureCUR(reference_file(reference, "curves.cur"))
    assert ok and len(tabx) == 2 and isinstance(tabx, list)  # two lengths: a list of curves
    assert np.array_equal(tabx[0], ref["x1"]) and np.array_equal(taby[1], ref["y2"])
    assert tabt.tolist() == [2, 1] and R.tolist() == [255, 0] and G.tolist() == [0, 128]
    assert tavrel.LectureTITRECUR(reference_file(reference, "curves.cur")) == "Spectre"
    ok, x, y = tavrel.LectureCUR(reference_file(reference, "curves.cur"), tabx=True)
    assert ok and np.array_equal(x, ref["x1"]) and np.array_equal(y, ref["y1"])
    # The same calls from Python write the same bytes, through a file name or a writer.
    ours = tmp_path / "curves.cur"
    tavrel.SauvegardeCUR(ours, ref["x1"], ref["y1"], 2, 255, 0, 0, 255, False)
    w = tavrel.TextWriter(ours, tavrel.WriteMode.kAppend)
    tavrel.SauvegardeCUR(w, list(ref["x2"]), ref["y2"], 1, 0, 128, 0, 255)
    tavrel.SauvegardeCUR(w, "Spectre")
    assert w.Close()
    with open(reference_file(reference, "curves.cur"), "rb") as f:
        assert ours.read_bytes() == f.read()


def test_curves_of_one_length_come_back_as_an_array(tmp_path):
    path = tmp_path / "two.cur"
    tavrel.SauvegardeCUR(path, np.arange(3.0), np.ones(3), False)
    tavrel.SauvegardeCUR(path, np.arange(3.0) + 1, np.zeros(3), True)
    ok, tabx, taby, *_ = tavrel.LectureCUR(path)
    assert ok and tabx.shape == (2, 3) and np.array_equal(taby[1], np.zeros(3))
    text = tavrel.CodePageString.FromUtf8("abc")
    assert text.bytes == b"abc" and text.ToUtf8() == "abc"
    assert tavrel.CurKeyword(tavrel.CurRecord.kTitle) == "NEWTITRE"


def test_exports_written_by_numpy_and_by_us(reference, tmp_path):
    ref = reference["datafiles"]
    name, x, y = tavrel.LectureARW(reference_file(reference, "signal.arw"))
    assert np.array_equal(x, ref["x1"]) and np.array_equal(y, ref["y1"])
    assert name == "NameError"  # a file without header carries no name
    tavrel.SauvegardeARW(tmp_path / "s.arw", ref["x1"], ref["y1"])
    with open(reference_file(reference, "signal.arw"), "rb") as f:
        assert (tmp_path / "s.arw").read_bytes() == f.read()
    table = np.column_stack([np.arange(5) * 0.5, np.arange(5) ** 2.0, -np.arange(5.0)])
    path = tmp_path / "columns.txt"
    np.savetxt(path, table, fmt="%.3f", delimiter=";", header="DATA", comments="")
    ok, X, Y = tavrel.LectureColonneFromFile(path, 0, 2, "DATA", ";")
    assert ok and np.array_equal(X, table[:, 0]) and np.array_equal(Y, table[:, 2])
