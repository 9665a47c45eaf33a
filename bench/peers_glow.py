"""Peer cases of the display aids: a glow colour table applied to a byte
image, as three planes (blue, green, red: the byte positions of the picture
functions, one below the other), against cv2.LUT once per plane and numpy's
table indexing. The
tables are built here from their integer formulas, independently of ours."""
import numpy as np


def glow_table():
    i = np.arange(256)
    lo = i < 150
    r = np.where(lo, 225, 225 + (30 * (i - 150)) // 105)
    g = np.where(lo, (225 * i) // 150, r)
    b = np.where(lo, i // 2, 75 + (180 * (i - 150)) // 105)
    return [t.astype(np.uint8) for t in (r, g, b)]


def cases(sizes, lib):
    cv2 = lib.cv2
    r, g, b = glow_table()
    planes = (b, g, r)  # TR, TG, TB

    def equal_planes(ours, result):
        stacked = np.concatenate(result)
        return ours.shape == stacked.shape and np.array_equal(ours, stacked)

    out = []
    for size in sizes:
        out.append(lib.Case("ApplyLUT glow table", ("relief", size), "lutglow", target=1.5, peers=[
            lib.Peer("cv2.LUT per plane", lambda im, _: [cv2.LUT(im, t) for t in planes], equal_planes),
            lib.Peer("numpy table[image]", lambda im, _: [t[im] for t in planes], equal_planes)]))
    return out
