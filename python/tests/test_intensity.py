"""Histograms, thresholds and transforms from Python against the C++
results on the same pixels, and against numpy where the meaning coincides."""
import numpy as np

import tavrel
from conftest import layouts


def test_histograms_and_thresholds_match_the_cpp_results(reference):
    ref = reference["intensity"]
    for name, R in layouts(ref["R"]).items():
        assert np.array_equal(tavrel.Histo(R), ref["Histo"]), name
        assert np.array_equal(tavrel.Thr(R, np.array([200, 50, 120], np.int32), 1), ref["Thr_mean"]), name
        assert np.array_equal(tavrel.Thr(R, np.array([160, 40, 90], np.uint8), 2), ref["Thr_mode"]), name
        assert np.array_equal(tavrel.Thr(R, 128, 0), ref["Thr_one"]), name
        r, g, b = tavrel.ThrCouleur(R, np.array([60, 90, 130], np.int32))
        assert np.array_equal(r, ref["ThrCouleur_r"]) and np.array_equal(g, ref["ThrCouleur_g"]), name
        assert np.array_equal(b, ref["ThrCouleur_b"]), name
    assert np.array_equal(tavrel.StreamMax(ref["signal"], 5), ref["StreamMax"])
    out, score = tavrel.MiseEnCorrespondanceL1(ref["ref"], ref["A"])
    assert np.array_equal(out, ref["Match"]) and score == ref["score"][0]


def test_histograms_and_thresholds_agree_with_numpy():
    rng = np.random.default_rng(5)
    image = rng.integers(0, 256, size=(31, 47), dtype=np.uint8)
    assert np.array_equal(tavrel.Histo(image), np.bincount(image.ravel(), minlength=256))
    vol = rng.integers(0, 256, size=(3, 8, 9), dtype=np.uint8)
    assert np.array_equal(tavrel.Histo(vol), np.bincount(vol.ravel(), minlength=256))
    assert np.array_equal(tavrel.Thr(image, 100, 0), np.where(image >= 100, 255, 0))
    ok, HH, HR, HG, HB = tavrel.Histo(image, image.T.copy().T, image)
    assert ok and np.array_equal(HH, HR)
    assert (tavrel.ValMax(image), tavrel.ValMin(image)) == (image.max(), image.min())
    d = rng.random((4, 6))
    assert np.array_equal(tavrel.Thr(d, 0.5, -1.0, 1.0), np.where(d <= 0.5, -1.0, 1.0))
    assert np.array_equal(tavrel.Inv(d), d.max() - d)
    assert np.array_equal(tavrel.Inv(image), 255 - image)
