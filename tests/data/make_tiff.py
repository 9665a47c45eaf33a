#!/usr/bin/python3
"""Makes the TIFF test corpus under tests/data/tiff.

Run with Debian's /usr/bin/python3 (numpy, PIL, tifffile) and ImageMagick 6
`convert` on PATH:  /usr/bin/python3 tests/data/make_tiff.py

Every page is drawn from the patterns below, which tests/io/tiff_test.cpp
computes again. Files are written by PIL (through its libtiff encoder),
tifffile or ImageMagick; each is decoded again by PIL or tifffile and checked
against its pattern.
"""
import os
import subprocess
import tempfile

import numpy as np
import tifffile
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


def alpha(w=W, h=H):  # 0..255, 0 in the top-left corner
    x, y = grid(w, h)
    return ((x * 37 + y * 11) & 255).astype(np.uint8)


def colour16(w=W, h=H):  # red, green, blue
    x, y = grid(w, h)
    r = (x * 2741 + y * 977 + 100) & 65535
    g = (x * 1013 + y * 4099 + 30000) & 65535
    b = (65535 - x * 1777 - y * 2333) & 65535
    return np.dstack([r, g, b]).astype(np.uint16)


def alpha16(w=W, h=H):  # 0..65535, 0 in the top-left corner
    x, y = grid(w, h)
    return ((x * 3001 + y * 7919) & 65535).astype(np.uint16)


def premultiplied(rgba):
    """Colour times alpha / max, rounded to nearest: associated alpha."""
    top = np.iinfo(rgba.dtype).max
    a = rgba[..., 3:].astype(np.int64)
    out = rgba.astype(np.int64)
    out[..., :3] = (out[..., :3] * a + top // 2) // top
    return out.astype(rgba.dtype)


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


def samples(name, expected):
    """tifffile decodes the page to exactly `expected` (samples last)."""
    got = tifffile.imread(path(name))
    assert got.dtype == expected.dtype and np.array_equal(got, expected), name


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

    # Straight alpha over the whole range: the stored colour is what a
    # reader must give, also where alpha is 0.
    rgba = np.dstack([c, alpha()])
    Image.fromarray(rgba, mode="RGBA").save(path("rgba.tif"), compression="tiff_adobe_deflate")
    assert np.array_equal(np.asarray(Image.open(path("rgba.tif"))), rgba)
    Image.fromarray(rgba, mode="RGBA").save(path("rgba_lzw.tif"), compression="tiff_lzw")
    assert np.array_equal(np.asarray(Image.open(path("rgba_lzw.tif"))), rgba)
    # Samples in planes, strips of 5 rows; associated alpha, contiguous and
    # in planes of tiles; an extra sample of unspecified meaning.
    tifffile.imwrite(path("rgba_planar.tif"), np.moveaxis(rgba, 2, 0), photometric="rgb",
                     planarconfig="separate", extrasamples=["unassalpha"], rowsperstrip=5, compression="zlib")
    samples("rgba_planar.tif", np.moveaxis(rgba, 2, 0))
    pre = premultiplied(rgba)
    tifffile.imwrite(path("rgba_assoc.tif"), pre, photometric="rgb", extrasamples=["assocalpha"])
    samples("rgba_assoc.tif", pre)
    trgba = np.dstack([colour(TW, TH), alpha(TW, TH)])
    tpre = np.moveaxis(premultiplied(trgba), 2, 0)
    tifffile.imwrite(path("rgba_assoc_tiled_planar.tif"), tpre, photometric="rgb", planarconfig="separate",
                     extrasamples=["assocalpha"], tile=(16, 16), compression="zlib")
    samples("rgba_assoc_tiled_planar.tif", tpre)
    tifffile.imwrite(path("rgbx.tif"), rgba, photometric="rgb", extrasamples=["unspecified"])
    samples("rgbx.tif", rgba)
    la = np.dstack([g, alpha()])
    Image.fromarray(la, mode="LA").save(path("grey_alpha.tif"))
    samples("grey_alpha.tif", la)

    # 16-bit colour: high bytes, with straight or associated alpha, strips
    # or tiles, either byte order.
    c16 = colour16()
    tifffile.imwrite(path("rgb16.tif"), c16, photometric="rgb", compression="zlib")
    samples("rgb16.tif", c16)
    tc16 = colour16(TW, TH)
    tifffile.imwrite(path("rgb16_tiled_planar_be.tif"), np.moveaxis(tc16, 2, 0), photometric="rgb",
                     planarconfig="separate", tile=(16, 16), byteorder=">")
    samples("rgb16_tiled_planar_be.tif", np.moveaxis(tc16, 2, 0))
    rgba16 = np.dstack([c16, alpha16()])
    tifffile.imwrite(path("rgba16.tif"), rgba16, photometric="rgb", extrasamples=["unassalpha"], rowsperstrip=4)
    samples("rgba16.tif", rgba16)
    for name, expected in (("rgb16.tif", c16), ("rgba16.tif", rgba16)):  # PIL reads the high bytes
        assert np.array_equal(np.asarray(Image.open(path(name))), (expected >> 8).astype(np.uint8)), name
    pre16 = premultiplied(rgba16)
    tifffile.imwrite(path("rgba16_assoc_tiled.tif"), pre16, photometric="rgb", extrasamples=["assocalpha"],
                     tile=(16, 16), compression="zlib")
    samples("rgba16_assoc_tiled.tif", pre16)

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
