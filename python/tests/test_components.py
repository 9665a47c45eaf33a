"""Labelling, filters and measures from Python against the C++ results on the
same pixels, and against scikit-image and scipy.ndimage."""
import numpy as np
from scipy import ndimage
from skimage import measure

import tavrel
from conftest import layouts


def test_components_match_the_cpp_results(reference):
    ref = reference["components"]
    for name, B in layouts(ref["B"]).items():
        labels, n = tavrel.LabelCC(B)
        assert np.array_equal(labels, ref["LabelCC"]) and n == ref["n"][0], name
        assert np.array_equal(tavrel.LabelCC4C(B)[0], ref["LabelCC4C"]), name
        diam, dh, dv, x1, y1 = tavrel.DiamFerretCC(B)
        for got, key in ((diam, "DiamFerretCC"), (dh, "dh"), (dv, "dv"), (x1, "x1"), (y1, "y1")):
            assert np.array_equal(got, ref[key]), (name, key)
        assert np.array_equal(tavrel.BoucheTrou(B), ref["BoucheTrou"]), name
        dyn, imin, imax = tavrel.DynamiqueCC(ref["R"], B)
        assert np.array_equal(dyn, ref["DynamiqueCC"]) and np.array_equal(imin, ref["imin"]), name
        assert np.array_equal(imax, ref["imax"]), name


def test_labelling_agrees_with_scikit_image():
    rng = np.random.default_rng(4)
    mask = (rng.random((37, 45)) > 0.55).astype(np.uint8) * 255
    for fn, connectivity in ((tavrel.LabelCC, 2), (tavrel.LabelCC4C, 1)):
        labels, n = fn(mask)
        # Both number the components in raster order of their first pixel.
        assert np.array_equal(labels, measure.label(mask > 0, connectivity=connectivity)), fn.__name__
        assert n == labels.max()
    areas = tavrel.SurfaceCC(mask)
    labels, _ = tavrel.LabelCC(mask)
    assert np.array_equal(areas, np.bincount(labels.ravel())[1:])
    values, count = tavrel.LabelVal(np.array([[7, -3], [7, 100]], np.int32))
    assert values.tolist() == [[1, 0], [1, 2]] and count == 3


def test_filters_agree_with_scipy():
    rng = np.random.default_rng(6)
    mask = (ndimage.uniform_filter(rng.random((40, 50)), 3) > 0.5).astype(np.uint8) * 255
    eight = np.ones((3, 3))
    filled = ndimage.binary_fill_holes(mask > 0, structure=eight)
    assert np.array_equal(tavrel.BoucheTrou(mask), filled.astype(np.uint8) * 255)
    labels, n = ndimage.label(mask > 0, structure=eight)
    border = np.unique(np.concatenate([labels[0], labels[-1], labels[:, 0], labels[:, -1]]))
    assert np.array_equal(tavrel.BorderKill(mask), np.where(np.isin(labels, border), 0, 255).astype(np.uint8))
    biggest = np.argmax(np.bincount(tavrel.LabelCC(mask)[0].ravel())[1:]) + 1
    assert np.array_equal(tavrel.OnlyTheBiggestCC(mask), np.where(tavrel.LabelCC(mask)[0] == biggest, mask, 0))


def test_shape_measures_match_the_cpp_results(reference):
    ref = reference["shape"]
    for name, B in layouts(ref["B"]).items():
        markers, lgeo, leuc, tor = tavrel.PointsExtremesCC(B)
        assert np.array_equal(markers, ref["PointsExtremesCC"]) and np.array_equal(lgeo, ref["Lgeo"]), name
        assert np.array_equal(tor, ref["Tor"]), name
        labels, x1, y1, x2, y2, dist = tavrel.PointsExtremesCC(B, X1=True)
        assert np.array_equal(labels, ref["PointsExtremesCC_labels"]) and np.array_equal(x2, ref["X2"]), name
        assert np.array_equal(dist, ref["Dist"]), name
        centres, cx, cy = tavrel.CentreInertieCC(B)
        assert np.array_equal(centres, ref["CentreInertieCC"]) and np.array_equal(cx, ref["cx"]), name
        assert np.array_equal(tavrel.OuvCritSurf(B, 20, 200), ref["OuvCritSurf"]), name
        assert np.array_equal(tavrel.PerimetreCC(B, True), ref["PerimetreCC"]), name
        assert np.array_equal(tavrel.DistanceCC(B, ref["seeds"]), ref["DistanceCC"]), name


def test_shape_measures_agree_with_numpy():
    rng = np.random.default_rng(11)
    mask = (ndimage.uniform_filter(rng.random((40, 52)), 3) > 0.5).astype(np.uint8) * 255
    labels, n = tavrel.LabelCC(mask)
    areas = np.bincount(labels.ravel())[1:]
    keep = np.isin(labels, np.flatnonzero((areas >= 10) & (areas <= 60)) + 1)
    assert np.array_equal(tavrel.OuvCritSurf(mask, 10, 60), np.where(keep, mask, 0))
    _, cx, cy = tavrel.CentreInertieCC(mask)
    ys, xs = np.nonzero(labels)
    assert np.allclose(cx, np.bincount(labels[ys, xs], weights=xs)[1:] / areas)
    assert np.allclose(cy, np.bincount(labels[ys, xs], weights=ys)[1:] / areas)
    _, x, y = tavrel.CentreInertie(mask)
    assert np.isclose(x, xs.mean()) and np.isclose(y, ys.mean())
