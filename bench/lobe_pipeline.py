"""The lobe analysis written the way a user would script it with numpy and
scipy.ndimage, for timing against the library's lobe stage.

lobe_scipy(I, fs1) takes the polar image I (uint8, H x W) and returns
(red, green, blue, [Distance, RadialDeviation, TangentialDeviation,
XPosition, YPosition]) with the same planes and numbers as the program:
the image doubled side by side, the first maximum, the threshold
t = trunc(max x fs1), border clearing and the component of the maximum
through ndimage.label with the 3 x 3 structure (retried in the right copy),
the contour through binary_erosion with the cross, the box through
find_objects, the overlay planes with numpy.

mean_of_planes(rgb) is the grey plane the program reads from a colour
picture: the mean of the three components, rounded down.
"""
import math

import numpy as np
from scipy import ndimage

EIGHT = np.ones((3, 3), dtype=bool)
CROSS = ndimage.generate_binary_structure(2, 1)


def mean_of_planes(rgb):
    rgb = np.asarray(rgb)
    if rgb.ndim == 2:
        return rgb.astype(np.uint8)
    s = rgb[..., 0].astype(np.uint16) + rgb[..., 1] + rgb[..., 2]
    return (s // 3).astype(np.uint8)


def threshold(m, fs1):
    t = m * fs1
    if math.isnan(t):
        return 0
    return int(min(max(t, -1.0), 256.0))


def lobe_scipy(I, fs1):
    I = np.ascontiguousarray(I, dtype=np.uint8)
    H, W = I.shape
    half = I >> 1
    red, green, blue = half.copy(), half.copy(), half.copy()
    m = int(I.max())
    if m == 0:
        return red, green, blue, [-1, -2, -2, -2, -2]
    y0, x0 = divmod(int(np.argmax(I)), W)

    t = threshold(m, fs1)
    D = np.concatenate([I, I], axis=1)
    if t > 255:
        mask = np.zeros(D.shape, dtype=bool)
    else:
        mask = D >= max(t, 0)

    labels, _ = ndimage.label(mask, structure=EIGHT)
    on_border = np.unique(np.concatenate([labels[0], labels[-1], labels[:, 0], labels[:, -1]]))

    def lobe_label(x):
        k = labels[y0, x]
        return 0 if k == 0 or k in on_border else k

    k = lobe_label(x0)
    if k == 0:
        k = lobe_label(x0 + W)
    if k == 0:
        red[y0, x0] = 255
        return red, green, blue, [y0, -1, -1, -1, -1]

    lobe = labels == k
    contour = (lobe & ~ndimage.binary_erosion(lobe, structure=CROSS))[:, :W]
    for p in (red, green, blue):
        sel = contour & (p < 128)
        p[sel] *= 2

    rows, cols = ndimage.find_objects(lobe.astype(np.uint8))[0]
    X0, Y0 = cols.start, rows.start
    dh = max(cols.stop - 1 - X0, 1)
    dv = max(rows.stop - 1 - Y0, 1)
    X1, Y1 = X0 + dh, Y0 + dv

    red[y0, x0] = 255
    xs = slice(X0, min(X1, W - 1) + 1)
    if X0 < W:
        green[Y0, xs] = 255
        if Y1 < H:
            green[Y1, xs] = 255
    ys = slice(Y0, min(Y1, H - 1) + 1)
    if X0 < W:
        green[ys, X0] = 255
    if X1 < W:
        green[ys, X1] = 255
    return red, green, blue, [y0, dh, dv, X0, Y0]
