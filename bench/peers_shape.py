"""Peer cases of the shape measures: attribute openings, centres of inertia,
perimeters, geodesic lengths and extreme points, on the standard blobs image.
Loaded by bench/peers.py, which passes itself as `lib`."""
import numpy as np
import cv2
from scipy import ndimage
from skimage import measure as skmeasure
from skimage.graph import MCP_Geometric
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


def component_boxes(img):
    labels, n = ndimage.label(img > 0, structure=np.ones((3, 3), dtype=bool))
    return labels, ndimage.find_objects(labels)


def costs_of(labels, k, box):
    return np.where(labels[box] == k, 1.0, np.inf)


def farthest(cum):
    """The reachable pixel of greatest cost, first in raster order."""
    finite = np.where(np.isfinite(cum), cum, -1.0)
    return np.unravel_index(int(np.argmax(finite)), cum.shape)


def marker_extreme_points(img):
    """255 at both extreme points of every component, found by a double sweep
    of MCP_Geometric inside the component (the setup of the timed peer)."""
    labels, boxes = component_boxes(img)
    marker = np.zeros_like(img)
    for k, box in enumerate(boxes, start=1):
        costs = costs_of(labels, k, box)
        first = tuple(int(v) for v in np.argwhere(np.isfinite(costs))[0])
        p1 = farthest(MCP_Geometric(costs, fully_connected=True).find_costs([first])[0])
        p2 = farthest(MCP_Geometric(costs, fully_connected=True).find_costs([p1])[0])
        for p in (p1, p2):
            marker[box][p] = 255
    return marker


def peer_mcp_lengths(img, marker):
    """The geodesic length between the two marked extreme points of every
    component, by MCP_Geometric inside the component's box."""
    labels, boxes = component_boxes(img)
    lengths = []
    for k, box in enumerate(boxes, start=1):
        costs = costs_of(labels, k, box)
        points = [tuple(int(v) for v in p) for p in np.argwhere((marker[box] > 0) & np.isfinite(costs))]
        start, end = points[0], points[-1]
        cum, _ = MCP_Geometric(costs, fully_connected=True).find_costs([start], ends=[end])
        lengths.append(cum[end])
    return np.array(lengths)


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
        out.append(lib.Case("LgeoCC", ("blobs", size), "lgeocc", output="raw", target=0.1, repeat=1,
                            marker=marker_extreme_points,
                            peers=[lib.Peer("skimage MCP_Geometric, extreme points given", peer_mcp_lengths)]))
        out.append(lib.Case("PointsExtremesCC", ("blobs", size), "pointsextremescc", output="vec", vectors=5,
                            peers=[lib.Peer("skimage MCP_Geometric double sweep", lambda im, _: marker_extreme_points(im),
                                            target=False)]))
    return out
