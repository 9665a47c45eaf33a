"""Data-file readers against numpy.loadtxt on the same numbers: a 50 MB
two-column export ("x;y" lines, as SauvegardeARW writes them) read by
LectureColonneFromFile and LectureARW, and a curve file of 100 curves of
100000 points read by LectureCUR, against loadtxt on a file of the same point
lines without the curve headers (loadtxt reads no records). The files are
written once per run, before the first timing, into a temporary folder of
their own; the numbers are a measured trace as instruments write them (time
in minutes at 200 samples a minute, a smooth signal to four decimals)."""
import atexit
import math
import os
import shutil
import tempfile

import numpy as np

EXPORT_POINTS = 2_500_000
CURVES, CURVE_POINTS = 100, 100_000
_folder = []


def _path(name):
    if not _folder:
        _folder.append(tempfile.mkdtemp(prefix="tavrel-datafiles-"))
        atexit.register(shutil.rmtree, _folder[0], True)
    return os.path.join(_folder[0], name)


def _trace(n, offset):
    k = np.arange(offset, offset + n, dtype=np.float64)
    x = np.arange(n, dtype=np.float64) / 200.0
    y = np.round((1000.0 + 100.0 * np.sin(k * 0.001) + 7.0 * np.sin(k * 0.37)) * 1e4) / 1e4
    return x, y


def _lines(x, y, sep):
    return "".join(f"{a!r}{sep}{b!r}\r\n" for a, b in zip(x.tolist(), y.tolist()))


def _export():
    path = _path("export.arw")
    if not os.path.exists(path):
        x, y = _trace(EXPORT_POINTS, 0)
        with open(path, "w", newline="") as f:
            f.write(_lines(x, y, ";"))
    return path


def _curves():
    cur, points = _path("curves.cur"), _path("points.txt")
    if not os.path.exists(cur):
        with open(cur, "w", newline="") as fc, open(points, "w", newline="") as fp:
            for c in range(CURVES):
                x, y = _trace(CURVE_POINTS, c * CURVE_POINTS)
                lines = _lines(x, y, " ")
                fc.write(f"NEW\r\n2\r\n{c}\r\n0\r\n0\r\n255\r\n")
                fc.write(lines)
                fp.write(lines)
    return cur, points


def cases(sizes, lib):
    def make_export(img):
        _export()
        return img

    def make_curves(img):
        _curves()
        return img

    def columns(ours, result):
        return ours.shape == result.T.shape and np.array_equal(ours, result.T)

    def curves(ours, result):
        # ours: (2, curves, points); loadtxt: (curves x points, 2)
        return ours.shape == (2, CURVES, CURVE_POINTS) and np.array_equal(ours.reshape(2, -1), result.T)

    loadtxt_export = lib.Peer("numpy.loadtxt", lambda im, _: np.loadtxt(_export(), delimiter=";"), columns)
    loadtxt_points = lib.Peer("numpy.loadtxt (point lines)", lambda im, _: np.loadtxt(_curves()[1], delimiter=" "),
                              curves)
    small = ("noise", (64, 64))
    return [
        lib.Case("LectureColonneFromFile, 50 MB export", small, "lecture_colonne", _path("export.arw"),
                 marker=make_export, peers=[loadtxt_export], target=0.2, output="raw", repeat=4),
        lib.Case("LectureARW, 50 MB export", small, "lecture_arw", _path("export.arw"), marker=make_export,
                 peers=[loadtxt_export], target=0.2, output="raw", repeat=4),
        lib.Case("LectureCUR, 100 curves x 100000 points", small, "lecture_cur", _path("curves.cur"), marker=make_curves,
                 peers=[loadtxt_points], target=0.2, output="raw", repeat=2),
    ]
