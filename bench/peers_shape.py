"""Peer cases of the shape measures: attribute openings, centres of inertia,
perimeters, geodesic lengths and extreme points, on the standard blobs image.
Loaded by bench/peers.py, which passes itself as `lib`."""
import numpy as np
import cv2
from skimage import measure as skmeasure
from skimage import morphology as skmorph

AREA = 64  # the area bound of the opening


def peer_area_opening(img, _):
    # max_tree writes into its input buffer: it needs a writable copy.
    return skmorph.area_opening(img.copy(), area_threshold=AREA, connectivity=2)


def peer_centroids(lib):
    def run(img, _):
        _, labels, _, centroids = cv2.connectedComponentsWithStatsWithAlgorithm(img, 8, cv2.CV_32S, cv2.CCL_SAUF)
        return labels, centroids[1:].T.copy()

    def compare(ours, result):
        labels, vectors = result
        vectors = lib.reorder_vectors(labels, vectors)
        return ours.shape == vectors.shape and np.allclose(ours, vectors, rtol=1e-12, atol=0)
    return run, compare


def peer_regionprops_perimeter(img, _):
    labels = skmeasure.label(img > 0, connectivity=2)
    return np.array([r.perimeter for r in skmeasure.regionprops(labels)])


def peer_contours_arclength(img, _):
    contours, _ = cv2.findContours(img, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_NONE)
    return np.array([cv2.arcLength(c, True) for c in contours])


def cases(sizes, lib):
    out = []
    for size in sizes:
        out.append(lib.Case(f"OuvCritSurf (area >= {AREA})", ("blobs", size), "ouvcritsurf", str(AREA), target=0.2,
                            repeat=1, peers=[lib.Peer("skimage area_opening", peer_area_opening, lib.equal_u8)]))
        run, compare = peer_centroids(lib)
        out.append(lib.Case("CentreInertieCC", ("blobs", size), "centreinertiecc", output="raw", target=1.0,
                            peers=[lib.Peer("cv2 withStats centroids", run, compare)]))
        for op, name in (("perimetrecc", "PerimetreCC"), ("perimetrefreemancc", "PerimetreFreemanCC")):
            out.append(lib.Case(name, ("blobs", size), op, output="raw", target=1.0, repeat=1, peers=[
                lib.Peer("skimage regionprops perimeter", peer_regionprops_perimeter),
                lib.Peer("cv2 findContours + arcLength", peer_contours_arclength, target=False)]))
    return out
