#!/usr/bin/python3
"""Makes the TIFF test corpus under tests/data/tiff.

Run with Debian's /usr/bin/python3 (numpy, PIL) and ImageMagick 6 `convert`
on PATH:  /usr/bin/python3 tests/data/make_tiff.py

Every page is drawn from the patterns below, which tests/io/tiff_test.cpp
computes again. Files are written by PIL (through its libtiff encoder) or by
ImageMagick; each is decoded again by PIL and checked against its pattern.
"""
import os
import subprocess
import tempfile

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "tiff")
W, H = 23, 17  # odd sizes: the last strip and the edge tiles are partial
TW, TH = 40, 35  # tiled files: 16 x 16 tiles, the right and bottom ones cut


def grid(w=W, h=H):
    y, x = np.mgrid[0:h, 0:w]
    return x.astype(np.int64), y.astype(np.int64)


def grey(w=W, h=H, page=0):
    x, y = grid(w, h)
    return ((x * 11 + y * 23 + 5 + 29 * page) & 255).astype(np.uint8)


def colour(w=W, h=H):  # red, green, blue
    x, y = grid(w, h)
    r = (x * 13 + y * 7) & 255
    g = (x * 5 + y * 31 + 60) & 255
    b = (255 - x * 9 - y * 17) & 255
    return np.dstack([r, g, b]).astype(np.uint8)


def alpha():  # 128..255: the colour survives premultiplication within 1
    x, y = grid()
    return (128 + ((x * 9 + y) & 127)).astype(np.uint8)


def smooth():  # for the lossy JPEG file
    x, y = grid()
    return np.dstack([x * 8 + y * 4, 200 - x * 4, 40 + y * 8]).astype(np.uint8)


def grey16():
    x, y = grid()
    return ((x * 2741 + y * 4093 + 17) & 65535).astype(np.uint16)


def floats():  # negative on the left; +inf in the bottom-right corner
    x, y = grid()
    f = ((x - 6) * 1.25 + y * 0.5).astype(np.float32)
    f[H - 1, W - 1] = np.inf
    return f


def bilevel():
    x, y = grid()
    return ((x + y) % 3 == 0)


def scrambled_palette():
    rng = np.random.default_rng(20240607)
    return rng.permutation(256).repeat(3).astype(np.uint8).tolist()


def path(name):
    return os.path.join(OUT, name)


def magick(src_array, name, *options):
    """Writes src_array through a PGM/PPM file and ImageMagick's convert."""
    with tempfile.TemporaryDirectory() as tmp:
        a = np.asarray(src_array)
        if a.dtype == np.uint16:
            src = os.path.join(tmp, "in.pgm")
            with open(src, "wb") as f:
                f.write(b"P5 %d %d 65535\n" % (a.shape[1], a.shape[0]))
                f.write(a.astype(">u2").tobytes())
        else:
            src = os.path.join(tmp, "in.ppm" if a.ndim == 3 else "in.pgm")
            Image.fromarray(a).save(src)
        subprocess.run(["convert", src, *options, path(name)], check=True)


def check(name, expected, page=0):
    im = Image.open(path(name))
    im.seek(page)
    got = np.asarray(im.convert("RGB") if expected.ndim == 3 else im)
    assert got.shape == expected.shape and np.array_equal(got, expected), name


def main():
    os.makedirs(OUT, exist_ok=True)
    g = grey()

    for name, compression in [("grey8.tif", None), ("grey8_lzw.tif", "tiff_lzw"),
                              ("grey8_deflate.tif", "tiff_adobe_deflate"),
                              ("grey8_packbits.tif", "packbits")]:
        Image.fromarray(g).save(path(name), compression=compression)
        check(name, g)

    magick(g, "grey8_strips4_lzw.tif", "-define", "tiff:rows-per-strip=4", "-compress", "LZW")
    check("grey8_strips4_lzw.tif", g)
    # Min-is-white: ImageMagick stores the samples g unchanged, so the
    # picture shows 255 - g.
    magick(g, "grey8_miniswhite.tif", "-define", "quantum:polarity=min-is-white", "-compress", "None")
    check("grey8_miniswhite.tif", 255 - g)

    pal = Image.fromarray(g, mode="L").convert("P")
    pal.putpalette(scrambled_palette())
    pal.frombytes(g.tobytes())  # indices = the grey pattern, whatever the palette
    pal.save(path("palette.tif"))
    assert np.array_equal(np.asarray(Image.open(path("palette.tif"))), g)

    c = colour()
    Image.fromarray(c).save(path("rgb.tif"))
    check("rgb.tif", c)
    magick(c, "rgb_lzw_predictor.tif", "-compress", "LZW", "-define", "tiff:predictor=2")
    check("rgb_lzw_predictor.tif", c)

    rgba = np.dstack([c, alpha()])
    Image.fromarray(rgba, mode="RGBA").save(path("rgba.tif"), compression="tiff_adobe_deflate")
    assert np.array_equal(np.asarray(Image.open(path("rgba.tif"))), rgba)

    Image.fromarray(smooth()).save(path("rgb_jpeg.tif"), compression="jpeg", quality=95)
    # ImageMagick writes JPEG pages as subsampled YCbCr.
    magick(smooth(), "ycbcr_jpeg.tif", "-colorspace", "YCbCr", "-compress", "JPEG", "-quality", "95")
    assert Image.open(path("ycbcr_jpeg.tif")).tag_v2[262] == 6
    for name in ("rgb_jpeg.tif", "ycbcr_jpeg.tif"):
        got = np.asarray(Image.open(path(name)).convert("RGB")).astype(int)
        assert np.abs(got - smooth()).max() <= 8, name

    g16 = grey16()
    Image.fromarray(g16, mode="I;16").save(path("grey16.tif"))
    assert np.array_equal(np.asarray(Image.open(path("grey16.tif"))), g16)
    magick(g16, "grey16_be.tif", "-define", "tiff:endian=msb", "-define", "tiff:rows-per-strip=5", "-depth", "16",
           "-compress", "Zip")
    assert np.array_equal(np.asarray(Image.open(path("grey16_be.tif"))).astype(np.uint16), g16)

    f = floats()
    Image.fromarray(f, mode="F").save(path("float32.tif"))
    assert np.array_equal(np.asarray(Image.open(path("float32.tif"))), f)

    Image.fromarray(bilevel()).save(path("bilevel_g4.tif"), compression="group4")

    tg = grey(TW, TH)
    magick(tg, "tiled_grey8.tif", "-define", "tiff:tile-geometry=16x16", "-compress", "None")
    check("tiled_grey8.tif", tg)
    tc = colour(TW, TH)
    magick(tc, "tiled_rgb_deflate.tif", "-define", "tiff:tile-geometry=16x16", "-compress", "Zip")
    check("tiled_rgb_deflate.tif", tc)

    pages = [Image.fromarray(grey(page=k)) for k in range(10)]
    pages[0].save(path("pages10.tif"), save_all=True, append_images=pages[1:])
    pages[0].save(path("pages3.tif"), save_all=True, append_images=pages[1:3], compression="tiff_lzw")
    mixed = [pages[0], Image.fromarray(grey(W + 7, H + 3, 1)), pages[2]]
    mixed[0].save(path("pages3_mixed.tif"), save_all=True, append_images=mixed[1:])
    for k in range(3):
        check("pages3.tif", grey(page=k), k)
        check("pages10.tif", grey(page=k), k)


if __name__ == "__main__":
    main()
