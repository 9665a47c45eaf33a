#!/usr/bin/env python3
"""Makes a small series of polar images from examples/polar.bmp, the input of
the TavrelBatch demo: copies of the example rotated about the pole (its
columns shifted round the turn, the last ones coming back at the left edge)
and with uniform noise added, saved as 8-bit grey palette BMPs named
polar_00.bmp, polar_01.bmp, ... in the output folder.

Copy i is rotated by i * 360 / count columns' worth of the turn (rounded to
whole columns) and gets noise of +-(2 + 3 * (i % 4)) grey levels, clamped
to 0..255. Deterministic (Python's random with the seed 20261222), and made
with the standard library only, so that the demo needs nothing more.

Usage: scripts/make_series.py OUTPUT_FOLDER [COUNT] [EXAMPLE_BMP]   (COUNT 36 by default)
"""
import operator
import os
import random
import struct
import sys
from itertools import repeat

SEED = 20261222


def read_grey_bmp(path):
    """Width, height and the palette indices, top row first, of an
    uncompressed 8-bit BMP."""
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise SystemExit(f"{path}: not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 8 or compression != 0:
        raise SystemExit(f"{path}: not an uncompressed 8-bit BMP")
    stride = (width + 3) // 4 * 4
    rows = [data[offset + y * stride: offset + y * stride + width] for y in range(abs(height))]
    if height > 0:  # bottom-up
        rows.reverse()
    return width, abs(height), rows


def write_grey_bmp(path, width, rows):
    """An 8-bit BMP with the grey palette (index i shows grey i)."""
    stride = (width + 3) // 4 * 4
    pad = bytes(stride - width)
    pixels = b"".join(row + pad for row in reversed(rows))
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, len(rows), 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + pixels)


def noise_table(amplitude):
    """Entry 256 v + r: v + (r mod (2 * amplitude + 1)) - amplitude, clamped to 0..255."""
    span = 2 * amplitude + 1
    return bytes(min(255, max(0, v + r % span - amplitude)) for v in range(256) for r in range(256))


def noisy(row, noise, table):
    """Each pixel of the row with its random byte through the noise table."""
    keys = map(operator.or_, map(operator.lshift, row, repeat(8)), noise)
    return bytes(map(table.__getitem__, keys))


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__.strip().splitlines()[-1])
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 36
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    example = sys.argv[3] if len(sys.argv) > 3 else os.path.join(root, "examples", "polar.bmp")
    width, height, rows = read_grey_bmp(example)
    rng = random.Random(SEED)
    os.makedirs(out, exist_ok=True)
    tables = [noise_table(2 + 3 * k) for k in range(4)]
    for i in range(count):
        shift = round(i * width / count) % width
        table = tables[i % 4]
        copy = [noisy(row[width - shift:] + row[:width - shift], rng.randbytes(width), table) for row in rows]
        write_grey_bmp(os.path.join(out, f"polar_{i:02d}.bmp"), width, copy)
    print(f"{count} images of {width} x {height} in {out}")


if __name__ == "__main__":
    main()
