"""Erosion, dilation and reconstruction from Python against the C++ results
on the same pixels, and against scipy.ndimage and scikit-image."""
import numpy as np
from scipy import ndimage
from skimage import morphology

import tavrel
from conftest import layouts


def test_morphology_matches_the_cpp_results(reference):
    ref = reference["morphology"]
    for name, R in layouts(ref["R"]).items():
        assert np.array_equal(tavrel.Erode(R, tavrel.SEDisk(1), -1, -1), ref["Erode_disk1"]), name
        assert np.array_equal(tavrel.Erode(R, tavrel.SEDisk(2), -1, -1), ref["Erode_disk2"]), name
        assert np.array_equal(tavrel.Dilate(R, tavrel.SEDisk(3), -1, -1), ref["Dilate_disk3"]), name
        assert np.array_equal(tavrel.Dilate(R, tavrel.SECarre(1), 0, 1), ref["Dilate_square1_origin01"]), name
        assert np.array_equal(tavrel.RecMorpho(R, ref["marker"]), ref["RecMorpho"]), name
        assert np.array_equal(tavrel.RemovePS(R), ref["RemovePS"]), name


def test_erosion_and_dilation_agree_with_scipy():
    rng = np.random.default_rng(8)
    image = rng.integers(0, 256, size=(40, 53), dtype=np.uint8)
    for se in (tavrel.SEDisk(1), tavrel.SEDisk(3), tavrel.SESegment(2), tavrel.SESegmentVertical(1)):
        footprint = se > 0
        # Positions outside the image are ignored: a constant border that never wins.
        assert np.array_equal(tavrel.Erode(image, se, -1, -1),
                              ndimage.grey_erosion(image, footprint=footprint, mode="constant", cval=255))
        assert np.array_equal(tavrel.Dilate(image, se, -1, -1),
                              ndimage.grey_dilation(image, footprint=footprint, mode="constant", cval=0))


def test_the_readme_example_agrees_with_scikit_image():
    rng = np.random.default_rng(10)
    image = rng.integers(0, 256, size=(50, 61), dtype=np.uint8)
    mask = tavrel.Thr(image, 128, 0)
    assert np.array_equal(mask, (image >= 128).astype(np.uint8) * 255)
    for r in (1, 2, 3):
        assert np.array_equal(tavrel.SEDisk(r) > 0, morphology.disk(r) > 0)
        assert np.array_equal(tavrel.Erode(image, tavrel.SEDisk(r), -1, -1), morphology.erosion(image, morphology.disk(r)))


def test_reconstruction_agrees_with_scikit_image():
    rng = np.random.default_rng(9)
    mask = ndimage.uniform_filter(rng.random((30, 41)), 5)
    marker = mask - 0.05
    ours = tavrel.RecMorpho(mask, np.clip(marker, 0, None))
    assert np.allclose(ours, morphology.reconstruction(np.clip(marker, 0, None), mask, footprint=np.ones((3, 3))))
    signal = mask[5]
    assert np.allclose(tavrel.RecMorpho(signal, np.clip(signal - 0.05, 0, None)),
                       morphology.reconstruction(np.clip(signal - 0.05, 0, None), signal))
