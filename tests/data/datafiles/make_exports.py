#!/usr/bin/python3
"""Writes the instrument exports of tests/datafiles/exports_test.cpp with
Python's own codecs, an encoder independent of ours:

  chromeleon_utf16le.txt  UTF-16 LE with byte-order mark, CR LF; three tab-separated
                          columns, 50 rows: i / 60, i, sin(i * 0.1) * 1000 (repr form)
  thermo_format1_bom.txt  UTF-8 with byte-order mark, CR LF, ";" and decimal commas;
                          mass 15.375, 30 rows: T = 30 + 2.5 i, m = 100 - 0.125 i, dm = -0.125
  signal_utf16be.asc      UTF-16 BE with byte-order mark, LF; rate 10, 20 points,
                          multipliers 2 and 0.5, 25 sample lines of i % 7

Run from this folder: /usr/bin/python3 make_exports.py
"""
import math


def comma(v):
    return repr(v).replace(".", ",")


def write(name, text, encoding):
    with open(name, "w", encoding=encoding, newline="") as f:
        f.write("\ufeff" + text)


lines = ["Chromatogram Data:", "Time (min)\tStep (s)\tValue (mAU)"]
lines += [f"{i / 60!r}\t{i}\t{math.sin(i * 0.1) * 1000!r}" for i in range(50)]
write("chromeleon_utf16le.txt", "\r\n".join(lines) + "\r\n", "utf-16-le")

lines = ["#INSTRUMENT;TGA", "#SAMPLE MASS;" + comma(15.375), "##Temp.;T;t;m;a;b;c;dm"]
lines += [";".join([str(i), comma(30 + 2.5 * i), comma(0.5 * i), comma(100 - 0.125 * i), "0", "0", "0",
                    comma(-0.125)]) for i in range(30)]
write("thermo_format1_bom.txt", "\r\n".join(lines) + "\r\n", "utf-8")

lines = ["Sampling Rate:\t10", "Total Data Points:\t20", "X Axis Multiplier:\t2", "Y Axis Multiplier:\t0.5"]
lines += [str(i % 7) for i in range(25)]
write("signal_utf16be.asc", "\n".join(lines) + "\n", "utf-16-be")
