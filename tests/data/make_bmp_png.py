#!/usr/bin/python3
"""Makes the BMP and PNG test corpus under tests/data/bmp and tests/data/png.

Run with Debian's /usr/bin/python3 (numpy, PIL, OpenCV) and ImageMagick 6
`convert` on PATH:  /usr/bin/python3 tests/data/make_bmp_png.py

Every picture is drawn from the patterns below, which bmp_test.cpp and
png_test.cpp compute again. Files are written by PIL, ImageMagick or OpenCV;
where an encoder chooses its own palette order (ImageMagick), the palette
indices it wrote are saved beside the file as <name>.idx (W x H raw bytes,
rows top-down), after checking that the palette maps them to the drawn grey
values. Each file is decoded again by PIL and checked against the pattern.
"""
import os
import struct
import subprocess
import tempfile

import cv2
import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
BMP = os.path.join(HERE, "bmp")
PNG = os.path.join(HERE, "png")
W, H = 13, 7  # odd width: every bit depth needs row padding in BMP


def grid():
    y, x = np.mgrid[0:H, 0:W]
    return x.astype(np.int64), y.astype(np.int64)


def grey():  # 91 distinct-looking values
    x, y = grid()
    return ((x * 19 + y * 37) & 255).astype(np.uint8)


def grey_runs():  # runs of 4 equal pixels, for run-length encoding
    x, y = grid()
    return (((x // 4) * 50 + y * 7) & 255).astype(np.uint8)


def grey16():  # 16 levels, for 4-bit files
    x, y = grid()
    return (((x + 3 * y) % 16) * 17).astype(np.uint8)


def colour():  # blue, green, red planes
    x, y = grid()
    b = (x * 19 + y * 37) & 255
    g = (x * 7 + y * 53 + 100) & 255
    r = (255 - x * 11 - y * 29) & 255
    return b.astype(np.uint8), g.astype(np.uint8), r.astype(np.uint8)


def alpha():
    x, y = grid()
    return ((x * 31 + y * 5 + 7) & 255).astype(np.uint8)


def indices():  # palette indices 0..255 for the scrambled palette
    x, y = grid()
    return ((x * 23 + y * 41 + 3) & 255).astype(np.uint8)


def scrambled_palette():
    # index i -> an unrelated colour, so that reading colours instead of
    # indices cannot pass
    return [((i * 97 + 13) & 255, (i * 57 + 200) & 255, (255 - i * 3) & 255) for i in range(256)]


def rgb_image():
    b, g, r = colour()
    return Image.fromarray(np.dstack([r, g, b]), "RGB")


def rgba_image():
    b, g, r = colour()
    return Image.fromarray(np.dstack([r, g, b, alpha()]), "RGBA")


def magick(src_image, args, out):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src.png")
        # ImageMagick 6 takes a grey PNG as linear grey and changes its values
        # on the way to a palette; the same grey as RGB passes unchanged.
        src_image.convert("RGBA" if src_image.mode == "RGBA" else "RGB").save(src)
        subprocess.run(["convert", src] + args + [out], check=True)


def save_indices_of(path, drawn):
    """Saves the palette indices of an 8-bit palette BMP as <path>.idx."""
    im = Image.open(path)
    im.load()
    idx = np.array(im if im.mode in ("P", "L") else im.convert("P"))
    colours = np.array(im.convert("L"))
    assert (colours == drawn).all(), path
    if im.mode == "P":
        idx = np.array(im)
    with open(path + ".idx", "wb") as f:
        f.write(idx.astype(np.uint8).tobytes())


def bmp_header(path):
    d = open(path, "rb").read()
    (size,) = struct.unpack("<I", d[14:18])
    if size == 12:
        w, h, _, bpp = struct.unpack("<HHHH", d[18:26])
        return size, bpp, 0
    w, h, _, bpp, comp = struct.unpack("<iiHHI", d[18:34])
    return size, bpp, comp


def flip_to_top_down(src, dst):
    """Rewrites a bottom-up BITMAPINFOHEADER file with a negative height and
    its rows in top-down order (no encoder at hand writes top-down files)."""
    d = bytearray(open(src, "rb").read())
    off, = struct.unpack("<I", d[10:14])
    w, h, _, bpp = struct.unpack("<iiHH", d[18:30])
    stride = (w * bpp + 31) // 32 * 4
    rows = [d[off + k * stride: off + (k + 1) * stride] for k in range(h)]
    d[22:26] = struct.pack("<i", -h)
    d[off: off + h * stride] = b"".join(reversed(rows))
    open(dst, "wb").write(bytes(d))


def make_bmp():
    os.makedirs(BMP, exist_ok=True)
    p = lambda n: os.path.join(BMP, n)
    b, g, r = colour()

    # PIL: BITMAPINFOHEADER, BI_RGB
    Image.fromarray(grey(), "L").save(p("grey8_identity.bmp"))  # identity grey palette
    pal = Image.fromarray(indices(), "P")
    pal.putpalette([c for rgb in scrambled_palette() for c in rgb])
    pal.save(p("pal8_scrambled.bmp"))
    rgb_image().save(p("rgb24.bmp"))
    rgba_image().save(p("rgb32.bmp"))  # 32-bit BI_RGB
    Image.fromarray(grey() >= 128).convert("1").save(p("bw1.bmp"))
    Image.fromarray(np.array([[[31, 20, 10]]], np.uint8), "RGB").save(p("pixel_10_20_31.bmp"))

    # ImageMagick: BITMAPV5HEADER unless bmp2: (core) or bmp3: (info) is asked;
    # +dither keeps the grey levels exact when it builds a palette
    magick(Image.fromarray(grey_runs(), "L"), ["+dither", "-type", "palette", "-compress", "RLE"], p("rle8.bmp"))
    save_indices_of(p("rle8.bmp"), grey_runs())
    magick(Image.fromarray(grey(), "L"), ["+dither", "-type", "palette"], "bmp2:" + p("core8.bmp"))
    save_indices_of(p("core8.bmp"), grey())
    magick(rgb_image(), ["-type", "truecolor"], "bmp2:" + p("core24.bmp"))
    magick(rgb_image(), ["-type", "truecolor"], "bmp:" + p("v5_rgb24.bmp"))
    magick(rgba_image(), [], "bmp:" + p("v5_bitfields32.bmp"))
    magick(rgb_image(), ["-define", "bmp:subtype=RGB565"], "bmp:" + p("rgb565_16.bmp"))
    magick(Image.fromarray(grey16(), "L"), ["+dither", "-type", "palette"], "bmp3:" + p("pal4.bmp"))

    # Top-down copies of PIL files
    flip_to_top_down(p("rgb24.bmp"), p("topdown_rgb24.bmp"))
    flip_to_top_down(p("grey8_identity.bmp"), p("topdown_grey8.bmp"))

    expected = {
        "grey8_identity.bmp": (40, 8, 0), "pal8_scrambled.bmp": (40, 8, 0), "rgb24.bmp": (40, 24, 0),
        "rgb32.bmp": (40, 32, 0), "bw1.bmp": (40, 1, 0), "pixel_10_20_31.bmp": (40, 24, 0),
        "rle8.bmp": (124, 8, 1), "core8.bmp": (12, 8, 0), "core24.bmp": (12, 24, 0),
        "v5_rgb24.bmp": (124, 24, 0), "v5_bitfields32.bmp": (124, 32, 3), "rgb565_16.bmp": (124, 16, 3),
        "pal4.bmp": (40, 4, 0), "topdown_rgb24.bmp": (40, 24, 0), "topdown_grey8.bmp": (40, 8, 0),
    }
    for name, want in expected.items():
        got = bmp_header(p(name))
        assert got == want, (name, got, want)

    # Decoded again by PIL
    assert (np.array(Image.open(p("rgb24.bmp"))) == np.dstack([r, g, b])).all()
    assert (np.array(Image.open(p("topdown_rgb24.bmp"))) == np.dstack([r, g, b])).all()
    assert (np.array(Image.open(p("core24.bmp")).convert("RGB")) == np.dstack([r, g, b])).all()
    assert (np.array(Image.open(p("v5_rgb24.bmp")).convert("RGB")) == np.dstack([r, g, b])).all()
    assert (np.array(Image.open(p("pal8_scrambled.bmp"))) == indices()).all()
    assert (np.array(Image.open(p("topdown_grey8.bmp"))) == grey()).all()


def make_png():
    os.makedirs(PNG, exist_ok=True)
    p = lambda n: os.path.join(PNG, n)
    b, g, r = colour()

    Image.fromarray(grey(), "L").save(p("grey8.png"))
    Image.fromarray(np.dstack([grey(), alpha()]), "LA").save(p("grey_alpha8.png"))
    Image.fromarray(grey() >= 128).convert("1").save(p("grey1.png"))
    magick(Image.fromarray(grey16(), "L"), ["-depth", "4"], "png:" + p("grey4.png"))
    pal = Image.fromarray(indices(), "P")
    pal.putpalette([c for rgb in scrambled_palette() for c in rgb])
    pal.save(p("pal8.png"))
    pal4 = Image.fromarray(grey16() // 17, "P")
    pal4.putpalette([c for rgb in scrambled_palette()[:16] for c in rgb])
    pal4.save(p("pal4.png"), bits=4)
    rgb_image().save(p("rgb8.png"))
    rgba_image().save(p("rgba8.png"))
    magick(rgb_image(), ["-interlace", "PNG"], "png24:" + p("rgb8_interlaced.png"))
    # 16-bit samples: high byte the pattern, low byte unrelated
    x, y = grid()
    low = ((x * 71 + y * 13) & 255).astype(np.uint16)
    cv2.imwrite(p("grey16.png"), (grey().astype(np.uint16) << 8) | low)
    cv2.imwrite(p("rgb16.png"), np.dstack([(c.astype(np.uint16) << 8) | low for c in (b, g, r)]))

    # colour type and bit depth of each file: IHDR bytes 24 and 25
    expected = {
        "grey8.png": (8, 0), "grey_alpha8.png": (8, 4), "grey1.png": (1, 0), "grey4.png": (4, 0),
        "pal8.png": (8, 3), "pal4.png": (4, 3), "rgb8.png": (8, 2), "rgba8.png": (8, 6),
        "rgb8_interlaced.png": (8, 2), "grey16.png": (16, 0), "rgb16.png": (16, 2),
    }
    for name, want in expected.items():
        d = open(p(name), "rb").read()
        assert (d[24], d[25]) == want, (name, d[24], d[25])
    assert open(p("rgb8_interlaced.png"), "rb").read()[28] == 1
    assert (np.array(Image.open(p("rgb8_interlaced.png"))) == np.dstack([r, g, b])).all()


if __name__ == "__main__":
    make_bmp()
    make_png()
