#!/usr/bin/python3
"""Makes the input pictures of tests/app/program_test.cpp with PIL, an encoder
independent of ours. Each holds the same 20 x 10 scene: one bright pixel at
column 5, row 7 whose grey (palette index, or mean of the three components
rounded down) is 200, on a background whose grey is 0. The program reads all
of them as the same byte plane and writes the row "1 7.00 1 1 5 7".

  single_palette8.bmp  8-bit palette BMP whose palette is not grey (index i
                       shows as (255 - i, i, 128)): the indices are the values
  single_rgb24.bmp     24-bit BMP; the pixel is red 212, green 200, blue 190
                       (mean 200.67), the background (0, 1, 1) (mean 0.67)
  single_rgba32.bmp    32-bit BMP of the same colours, alpha 255
  single_grey.tif      8-bit grey TIFF
  single_rgb.png       24-bit colour PNG of the same colours

Usage: /usr/bin/python3 tests/data/app/make_inputs.py
"""
import os

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
W, H, X, Y = 20, 10, 5, 7


def rgb():
    a = np.zeros((H, W, 3), dtype=np.uint8)
    a[..., 1] = 1
    a[..., 2] = 1
    a[Y, X] = (212, 200, 190)
    return a


def main():
    grey = np.zeros((H, W), dtype=np.uint8)
    grey[Y, X] = 200

    pal = Image.fromarray(grey, mode="L").convert("P")
    pal.putdata(grey.flatten().tolist())
    palette = []
    for i in range(256):
        palette += [255 - i, i, 128]
    pal.putpalette(palette)
    pal.save(os.path.join(HERE, "single_palette8.bmp"))

    Image.fromarray(rgb(), mode="RGB").save(os.path.join(HERE, "single_rgb24.bmp"))
    rgba = np.dstack([rgb(), np.full((H, W), 255, dtype=np.uint8)])
    Image.fromarray(rgba, mode="RGBA").save(os.path.join(HERE, "single_rgba32.bmp"))
    Image.fromarray(grey, mode="L").save(os.path.join(HERE, "single_grey.tif"))
    Image.fromarray(rgb(), mode="RGB").save(os.path.join(HERE, "single_rgb.png"))


if __name__ == "__main__":
    main()
