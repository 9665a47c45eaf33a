"""Peer cases of the extrema, watershed, gradient and volume statistics
families (read by bench/peers.py).

Watershed peers break ties in their own ways (cv2.watershed floods by its own
colour differences of the image it is given, skimage by value and then age),
so their lines are not compared with ours: only the times are.
Volumes travel as their planes stacked into one image (W x W planes); int
labels as their low and high bytes stacked (bench/ops_morphology.cpp).
"""
import numpy as np
import cv2
from scipy import ndimage
from skimage import morphology as skmorph
from skimage import segmentation

EIGHT = np.ones((3, 3), dtype=bool)
VOLUME = 256
_kept = {}


def kept(key, make):
    """A value derived from an input, made once outside the timed calls."""
    if key not in _kept:
        _kept[key] = make()
    return _kept[key]


def grid_labels(shape, step):
    """Labels 1..n on a 3 x 3 (x 3) block around every point of a grid of the given step."""
    labels = np.zeros(shape, dtype=np.int32)
    centres = [np.arange(step // 2, s - 1, step) for s in shape]
    grid = np.stack(np.meshgrid(*centres, indexing="ij"), -1).reshape(-1, len(shape))
    for k, c in enumerate(grid, start=1):
        labels[tuple(slice(max(0, v - 1), v + 2) for v in c)] = k
    return labels


def two_planes(labels):
    """Int labels as their low bytes stacked over their high bytes."""
    return np.concatenate([labels & 0xFF, labels >> 8]).astype(np.uint8)


def from_two_planes(marker):
    h = marker.shape[0] // 2
    return marker[:h].astype(np.int32) | (marker[h:].astype(np.int32) << 8)


def volume(img):
    return img.reshape(-1, img.shape[1], img.shape[1])


def equal_raw(ours, result):
    return np.array_equal(ours, np.asarray(result, dtype=np.float64))


def peer_cv_watershed(img, marker):
    colour = kept(("bgr", id(img)), lambda: cv2.cvtColor(img, cv2.COLOR_GRAY2BGR))
    labels = kept(("labels", id(marker)), lambda: from_two_planes(marker))
    return cv2.watershed(colour, labels.copy())


def peer_sk_watershed(connectivity, decode):
    def run(img, marker):
        relief = kept(("relief", id(img)), lambda: img if connectivity == 2 else volume(img))
        labels = kept(("sklabels", id(marker)), lambda: decode(marker))
        return segmentation.watershed(relief, labels, connectivity=connectivity, watershed_line=True)
    return run


def np_fractions(points):
    """The placement fractions of the figure made of the voxel and of one
    partner per axis in `points` (0 = z, 1 = y, 2 = x), vectorised with
    slices and logical and."""
    def run(img, _):
        v = volume(img) != 0
        n = min(v.shape[a] // 2 for a in points)
        out = np.empty(n)
        for d in range(n):
            base = [slice(0, v.shape[a] - (d if a in points else 0)) for a in range(3)]
            hit = v[tuple(base)]
            for a in points:
                moved = list(base)
                moved[a] = slice(d, v.shape[a])
                hit = hit & v[tuple(moved)]
            out[d] = np.count_nonzero(hit) / hit.size
        return out
    return run


def np_dilate(footprint):
    return lambda img, _: ndimage.maximum_filter(volume(img), footprint=footprint, mode="nearest").reshape(img.shape)


def cases(sizes, lib):
    out = []
    for size in sizes:
        out.append(lib.Case("HMaxima bytes, h = 10", ("relief", size), "hmaxima", "10", target=0.05, repeat=1,
                            peers=[lib.Peer("skimage h_maxima (every top pixel)",
                                            lambda im, _: skmorph.h_maxima(im, 10, footprint=EIGHT))]))
        out.append(lib.Case("HMaximaAll", ("relief", size), "hmaximaall", target=1.0, peers=[
            lib.Peer("skimage local_maxima (above 0)", lambda im, _: (skmorph.local_maxima(
                im, connectivity=2, allow_borders=True) & (im > 0)).astype(np.uint8) * 255, lib.equal_u8)]))
        for radius in (1, 5):
            kernel = lib.se_disk(radius)
            out.append(lib.Case(f"GradMorpho SEDisk({radius})", ("relief", size), "gradmorpho", str(radius),
                                target=1.5, peers=[lib.Peer("cv2 MORPH_GRADIENT", lambda im, _, k=kernel:
                                                            cv2.morphologyEx(im, cv2.MORPH_GRADIENT, k),
                                                            lib.equal_u8)]))
        out.append(lib.Case("LPE 2-D, gradient relief, 400 markers", ("gradient", size), "lpe",
                            marker=lambda im: two_planes(grid_labels(im.shape, im.shape[0] // 20)), target=0.5,
                            repeat=2, peers=[
                                lib.Peer("cv2.watershed (its own relief)", peer_cv_watershed),
                                lib.Peer("skimage watershed, lines", peer_sk_watershed(2, from_two_planes),
                                         target=False)]))
    vol = ("balls3d", (VOLUME, VOLUME * VOLUME))
    for name, op, points in (("CovW", "covw", (2,)), ("CovH", "covh", (1,)), ("CovZ", "covz", (0,)),
                             ("Prob3xOy", "prob3xoy", (2, 1)), ("Prob3xOz", "prob3xoz", (2, 0)),
                             ("Prob3yOz", "prob3yoz", (1, 0))):
        out.append(lib.Case(f"{name} 256^3", vol, op, output="raw", target=0.1, repeat=1, peers=[
            lib.Peer("numpy slices and logical and", np_fractions(points), equal_raw)]))
    cross = ndimage.generate_binary_structure(3, 1)
    out.append(lib.Case("DilateV6 256^3", vol, "dilatev6", repeat=3, peers=[
        lib.Peer("ndimage.maximum_filter", np_dilate(cross), lib.equal_u8)]))
    out.append(lib.Case("DilateV27 256^3", vol, "dilatev27", repeat=3, peers=[
        lib.Peer("ndimage.maximum_filter", np_dilate(np.ones((3, 3, 3), bool)), lib.equal_u8)]))
    out.append(lib.Case("Complementaire 256^3", vol, "complementaire", repeat=3, peers=[
        lib.Peer("numpy where", lambda im, _: np.where(im == 0, 255, 0).astype(np.uint8), lib.equal_u8)]))
    out.append(lib.Case("Vv and Volume 256^3", vol, "vv", output="raw", repeat=3, peers=[
        lib.Peer("numpy count_nonzero", lambda im, _: [np.count_nonzero(im) / im.size, np.count_nonzero(im)],
                 equal_raw)]))
    out.append(lib.Case("LPE 3-D 256^3, 216 markers", ("relief3d", (VOLUME, VOLUME * VOLUME)), "lpe3d",
                        marker=lambda im: grid_labels(volume(im).shape, VOLUME // 6).astype(np.uint8).reshape(
                            im.shape), repeat=1, peers=[
                            lib.Peer("skimage watershed, lines", peer_sk_watershed(3, lambda m: volume(m).astype(
                                np.int32)))]))
    return out
