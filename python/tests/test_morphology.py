"""Erosion, dilation, reconstruction, extrema, watershed, gradient and volume
statistics from Python against the C++ results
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


def test_extrema_watershed_gradient_and_volumes_match_the_cpp_results(reference):
    ref = reference["morphology"]
    for name, R in layouts(ref["R"]).items():
        assert np.array_equal(tavrel.HMaxima(R, 10), ref["HMaxima_10"]), name
        assert np.array_equal(tavrel.HMinima(R, 10), ref["HMinima_10"]), name
        assert np.array_equal(tavrel.HMaximaAll(R, 1), ref["HMaximaAll"]), name
        assert np.array_equal(tavrel.GradMorpho(R, 1), ref["GradMorpho_1"]), name
        assert np.array_equal(tavrel.GradMorpho(R, tavrel.SECarre(2)), ref["GradMorpho_square2"]), name
    assert np.array_equal(tavrel.HMaxima(ref["signal"], 4.0), ref["HMaxima_signal"])
    assert np.array_equal(tavrel.Maxima(ref["signal"]), ref["Maxima"])
    assert np.array_equal(tavrel.Minima(ref["signal"]), ref["Minima"])
    for name, G in layouts(ref["GradMorpho_1"]).items():
        lines, markers = tavrel.LPE(G, ref["labels"])
        assert np.array_equal(lines, ref["LPE"]) and np.array_equal(markers, ref["LPE_markers"]), name
    volume = ref["volume"]
    assert np.array_equal(tavrel.CovW(volume), ref["CovW"])
    assert np.array_equal(tavrel.Prob3yOz(volume), ref["Prob3yOz"])
    assert np.array_equal(tavrel.DilateV6(np.asfortranarray(volume)), ref["DilateV6"])
    assert tavrel.Vv(volume) == ref["Vv"][0]
    assert tavrel.Volume(volume) == int(np.count_nonzero(volume))


def test_regional_maxima_agree_with_scikit_image():
    rng = np.random.default_rng(12)
    image = ndimage.uniform_filter(rng.integers(0, 256, size=(40, 47)).astype(float), 5).astype(np.uint8)
    ours = tavrel.HMaximaAll(image, 1) > 0
    theirs = morphology.local_maxima(image, connectivity=2, allow_borders=True) & (image > 0)
    assert np.array_equal(ours, theirs)


def test_the_hierarchical_queue_serves_levels_in_order():
    queue = tavrel.FAH([2, 1, 3], -1, 3)
    assert queue.Levels() == 3
    for level, p in ((2, 7), (0, 4), (2, 9)):
        assert queue.Push(level, p)
    assert tavrel.ProchaineF(queue, 0, 3) == 0 and queue.Pop(0) == 4
    assert tavrel.ProchaineF(queue, 0, 3) == 2 and queue.Pop(2) == 9 and queue.Pop(2) == 7
    assert queue.Empty(2) and queue.Pop(2) == tavrel.FAH.kNone
