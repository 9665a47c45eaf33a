"""Distance transforms from Python against the C++ results on the same
pixels, and against scipy where the meaning coincides."""
import numpy as np
from scipy import ndimage

import tavrel
from conftest import layouts


def test_distances_match_the_cpp_results(reference):
    ref = reference["distance"]
    for name, support in layouts(ref["Support"]).items():
        d, X, Y = tavrel.ConstrainedDistance(support, ref["Start"], True)
        assert np.array_equal(d, ref["ConstrainedDistance"]) and np.array_equal(X, ref["X"]), name
        assert np.array_equal(Y, ref["Y"]), name
    d, Px, Py = tavrel.Distance(np.asfortranarray(ref["Start"]))
    assert np.array_equal(d, ref["Distance"]) and np.array_equal(Px, ref["Px"])
    assert np.array_equal(tavrel.ConstrainedDistance(ref["Start3"][:, ::-1][:, ::-1], True), ref["ConstrainedDistance3"])


def test_euclidean_distance_to_one_start_pixel_is_exact():
    start = np.zeros((23, 31), np.uint8)
    start[7, 19] = 255
    d, Px, Py = tavrel.Distance(start)
    assert np.allclose(d, ndimage.distance_transform_edt(start == 0))
    assert (Px == 19).all() and (Py == 7).all()


def test_grey_weighted_distances_match_the_cpp_results(reference):
    ref = reference["distance"]
    for name, R in layouts(ref["Relief"]).items():
        assert np.array_equal(tavrel.DistanceTransformGray(R, ref["Start"], True), ref["DistanceTransformGray"]), name
        assert np.array_equal(tavrel.FastGreyDistanceTransform(R, ref["Start"], 1.5, 2),
                              ref["FastGreyDistanceTransform"]), name
    assert np.array_equal(tavrel.DistanceTransformGray(ref["Relief"]), ref["DistanceTransformGray_minima"])
