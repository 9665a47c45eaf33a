"""Peer cases of the distance transforms, for bench/peers.py.

Geodesic chamfer distance inside the blobs from a seed grid, against
skimage.graph.MCP_Geometric on the same support (a geodesic distance with
costs 1 and sqrt(2), so the values differ by definition) and, for scale,
cv2.distanceTransform(DIST_L2, 3) from the same seeds on the full frame.

Euclidean distance from sparse seeds and from the blobs, against the exact
transforms of cv2 (DIST_MASK_PRECISE) and scipy.ndimage; ours follows its
propagation, which misses the nearest start pixel at a few pixels, so the
check is that ours is never below the exact distance and above it at less
than 0.1 % of the pixels (the counts are printed on standard error). The
volumes of 256^3 (the standard balls, and sparse voxels of the noise) travel
as 256 x 65536 images.

Grey-weighted distance over the relief from a seed grid, against
MCP_Geometric with the relief as cost (another definition), and the raster
sweeps of FastGreyDistanceTransform against the same sweeps in numpy, which
must give the same doubles.
"""
import sys

import numpy as np
import cv2
from scipy import ndimage
from skimage.graph import MCP_Geometric

# Bytes per pixel that the 2-D forms with both maps may add, results included.
MAPS_BYTES_PER_PIXEL = 24


def seed_grid(img):
    """255 on every 64th pixel of every 64th row."""
    marker = np.zeros_like(img)
    marker[::64, ::64] = 255
    return marker


def seeds_in_support(mask):
    """The seed grid, kept where the support is."""
    marker = seed_grid(mask)
    marker[mask == 0] = 0
    return marker


def start_blobs(img):
    return img


def start_noise(img):
    """About 0.8 % of the pixels: the noise at 254 and 255."""
    return np.where(img >= 254, 255, 0).astype(np.uint8)


def mcp_support(mask, marker):
    cost = np.where(mask > 0, 1.0, np.inf)
    return MCP_Geometric(cost).find_costs(np.argwhere(marker > 0))[0]


def mcp_relief(relief, marker):
    return MCP_Geometric(relief.astype(np.float64)).find_costs(np.argwhere(marker > 0))[0]


def cv_chamfer_full(_, marker):
    return cv2.distanceTransform((marker == 0).astype(np.uint8), cv2.DIST_L2, 3)


def cv_edt(_, marker):
    return cv2.distanceTransform((marker == 0).astype(np.uint8), cv2.DIST_L2, cv2.DIST_MASK_PRECISE)


def scipy_edt(_, marker):
    return ndimage.distance_transform_edt(marker == 0)


def scipy_edt_volume(_, marker):
    w = marker.shape[1]
    return ndimage.distance_transform_edt(marker.reshape(-1, w, w) == 0)


def near_exact(tolerance):
    """Ours never below the exact distance (within `tolerance`, relative) and
    above it at under 0.1 % of the pixels."""
    def compare(ours, exact):
        ours = ours.reshape(-1)
        exact = np.asarray(exact, dtype=np.float64).reshape(-1)
        slack = tolerance * np.maximum(exact, 1.0)
        below = int(np.count_nonzero(ours < exact - slack))
        above = ours > exact + slack
        excess = float((ours - exact)[above].max()) if above.any() else 0.0
        print(f"  Distance against the exact transform: {int(above.sum())} of {ours.size} pixels "
              f"({100.0 * above.mean():.4f} %) above, by at most {excess:.4f}; {below} below",
              file=sys.stderr)
        return below == 0 and above.mean() < 1e-3
    return compare


def numpy_sweeps(nbit, s=1.0):
    """The four sweeps of FastGreyDistanceTransform, each pixel row (column)
    at a time across all columns (rows)."""
    def run(img, marker):
        grey = img.astype(np.int64)
        d = np.where(marker > 0, 0.0, np.finfo(np.float64).max)

        def cost(a, b):
            diff = (a - b).astype(np.float64)
            return np.sqrt((diff * s) * diff + 1.0)

        across = cost(grey[:, 1:], grey[:, :-1]).T.copy()  # across[x - 1]: between columns x - 1 and x
        down = cost(grey[1:, :], grey[:-1, :])             # down[y - 1]: between rows y - 1 and y
        h, w = d.shape
        for _ in range(nbit):
            t = d.T.copy()
            for x in range(1, w):
                np.fmin(t[x], t[x - 1] + across[x - 1], out=t[x])
            d = t.T.copy()
            for y in range(1, h):
                np.fmin(d[y], d[y - 1] + down[y - 1], out=d[y])
            t = d.T.copy()
            for x in range(w - 2, -1, -1):
                np.fmin(t[x], t[x + 1] + across[x], out=t[x])
            d = t.T.copy()
            for y in range(h - 2, -1, -1):
                np.fmin(d[y], d[y + 1] + down[y], out=d[y])
        return d
    return run


def equal_f8(ours, result):
    return np.array_equal(ours, np.asarray(result))


def cases(sizes, lib):
    out = []
    for size in sizes:
        out.append(lib.Case("ConstrainedDistance blobs, seed grid", ("blobs", size), "cdist",
                            marker=seeds_in_support, output="raw", target=0.05, repeat=3, peers=[
                                lib.Peer("skimage MCP_Geometric", mcp_support),
                                lib.Peer("cv2 DIST_L2 3x3, full frame", cv_chamfer_full, target=False)]))
        out.append(lib.Case("ConstrainedDistance with maps, blobs, seed grid", ("blobs", size), "cdistmaps",
                            marker=seeds_in_support, output="raw", memory=MAPS_BYTES_PER_PIXEL, peers=[
                                lib.Peer("cv2 DIST_L2 3x3, full frame", cv_chamfer_full, target=False)]))
        for label, marker in (("seed grid", seed_grid), ("blobs", start_blobs)):
            out.append(lib.Case(f"Distance from {label} (cv2)", ("blobs", size), "distance", marker=marker,
                                output="raw", target=2.0, peers=[
                                    lib.Peer("cv2 DIST_MASK_PRECISE", cv_edt, near_exact(1e-5))]))
            out.append(lib.Case(f"Distance from {label} (scipy)", ("blobs", size), "distance", marker=marker,
                                output="raw", target=0.3, peers=[
                                    lib.Peer("ndimage.distance_transform_edt", scipy_edt, near_exact(1e-12))]))
            out.append(lib.Case(f"Distance with maps from {label}", ("blobs", size), "distancemaps",
                                marker=marker, output="raw", memory=MAPS_BYTES_PER_PIXEL, peers=[
                                    lib.Peer("cv2 DIST_MASK_PRECISE", cv_edt, near_exact(1e-5), target=False)]))
        out.append(lib.Case("PPVoisin from seed grid", ("blobs", size), "ppvoisin", marker=seed_grid,
                            output="raw", memory=MAPS_BYTES_PER_PIXEL, peers=[
                                lib.Peer("cv2 DIST_L2 3x3", cv_chamfer_full, target=False)]))
        out.append(lib.Case("FastGreyDistanceTransform nbit 2, relief", ("relief", size), "fastgrey", "2",
                            marker=seed_grid, output="raw", repeat=2, peers=[
                                lib.Peer("numpy sweeps", numpy_sweeps(2), equal_f8, target=False)]))
        if size <= 2048:
            out.append(lib.Case("DistanceTransformGray relief, seed grid", ("relief", size), "greydist",
                                marker=seed_grid, output="raw", target=0.1, repeat=2, peers=[
                                    lib.Peer("skimage MCP_Geometric, relief as cost", mcp_relief)]))
    if 2048 in sizes:
        for label, kind, marker in (("balls", "balls3d", start_blobs), ("sparse noise", "noise", start_noise)):
            out.append(lib.Case(f"Distance 256^3 from {label}", (kind, (256, 65536)), "distance3d", marker=marker,
                                output="raw", target=0.5, repeat=2, peers=[
                                    lib.Peer("ndimage.distance_transform_edt", scipy_edt_volume,
                                             near_exact(1e-12))]))
    return out
