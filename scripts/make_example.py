#!/usr/bin/python3
"""Makes examples/polar.bmp, the demo input of the lobe program.

A 360 x 180 polar image (one column per degree around the turn, rows counting
the distance from the pole) saved as an 8-bit palette BMP with the grey
palette: a background that rises slowly with the row, a bright lobe (peak
about 230) centred at column 8 so that it crosses the left and right edges,
with its maximum in the part at the left edge, a weaker side lobe at column
200, and uniform noise of +-8. Deterministic: numpy's default generator with
the seed 20261222.

Usage: /usr/bin/python3 scripts/make_example.py [output path]
"""
import os
import sys

import numpy as np
from PIL import Image

W, H = 360, 180
SEED = 20261222


def periodic_gap(x, centre):
    """Distance in columns from x to centre around the turn."""
    d = np.abs(x - centre)
    return np.minimum(d, W - d)


def make():
    rng = np.random.default_rng(SEED)
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    image = 20.0 + 30.0 * y / H
    gx = periodic_gap(x, 8.0)
    image += 200.0 * np.exp(-(gx / 22.0) ** 2 - ((y - 70.0) / 18.0) ** 2)
    gx = periodic_gap(x, 200.0)
    image += 70.0 * np.exp(-(gx / 15.0) ** 2 - ((y - 110.0) / 12.0) ** 2)
    image += rng.uniform(-8.0, 8.0, size=(H, W))
    return np.clip(np.rint(image), 0, 255).astype(np.uint8)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "examples", "polar.bmp")
    Image.fromarray(make(), mode="L").save(out)
    print(out)


if __name__ == "__main__":
    main()
