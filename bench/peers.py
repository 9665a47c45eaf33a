#!/usr/bin/python3
"""Times Tavrel's operations against OpenCV, scipy and scikit-image on the
same pixels in the same run, checks that the peers give the same answer
where they define the same result, and prints one table.

    bench/peers.py [--build BUILD] [--sizes 2048,4096] [--repeat 5] [--rounds 3]
                   [--only TEXT] [--no-process] [--keep DIR] [--warm]

Inputs are the standard images of bench/standard_images.h, written by
BUILD/bench/images_tool. Our side runs in BUILD/bench/ops_tool, which times
the operation alone (no file I/O) and reports the best of its repeats and
the peak memory the operation adds; the peers are timed here in the same way
(best of the repeats, around the call alone). The two sides alternate for
--rounds rounds and the best time of each is kept, so that load from other
processes hits both alike.

Allocator: by default each side runs as a user's process does. This Python
process sets nothing (numpy and glibc as they come); ops_tool is a plain
program linking the library, which sets its own allocator thresholds at
start-up (containers/detail/allocator.h; TAVREL_DEFAULT_MALLOC=1 in the
environment turns that off for ops_tool and the program). --warm gives both
sides the same fixed settings: the mmap threshold at its 32 MiB ceiling
(where glibc's dynamic threshold ends up after the first large block is
freed) and a trim threshold of 1 GiB, so that freed memory is reused warm
instead of being faulted in afresh on every call; blocks above 32 MiB are
mapped on every call on both sides.

Everything runs single-threaded: cv2.setNumThreads(1), and the thread
variables of OpenMP and the BLAS libraries set to 1 before numpy loads
(numpy's BLAS is not used by any of these operations).

Columns: ours and the peer in milliseconds, ratio = ours / peer (below 1:
ours is faster), the target ratio against the fastest target peer and
whether it is met, and whether the peer's output equals ours ("yes", "no",
or "-" where the peer defines a different result).
"""
import argparse
import ctypes
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

for _var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_var] = "1"

import numpy as np  # noqa: E402
import cv2  # noqa: E402
from scipy import ndimage  # noqa: E402
from skimage import morphology as skmorph  # noqa: E402

cv2.setNumThreads(1)

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

EIGHT = np.ones((3, 3), dtype=bool)
LABEL_BYTES_PER_PIXEL = 10  # peak memory that labelling may add, result included


# ---------------------------------------------------------------- files


def read_pgm(path):
    """An 8-bit binary PGM as a (H, W) uint8 array."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P5" or int(fields[3]) != 255:
        raise ValueError(f"{path}: not an 8-bit binary PGM")
    w, h = int(fields[1]), int(fields[2])
    pos += 1
    return np.frombuffer(data, dtype=np.uint8, count=w * h, offset=pos).reshape(h, w)


def write_pgm(path, im):
    im = np.ascontiguousarray(im, dtype=np.uint8)
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (im.shape[1], im.shape[0]))
        f.write(im.tobytes())


def read_int32(path, rows=None):
    a = np.fromfile(path, dtype="<i4")
    return a if rows is None else a.reshape(rows, -1)


# ---------------------------------------------------------------- element shapes


def se_disk(r):
    """The members of SEDisk(r): (i - r)^2 + (j - r)^2 <= r^2."""
    j, i = np.mgrid[0:2 * r + 1, 0:2 * r + 1]
    return (((i - r) ** 2 + (j - r) ** 2) <= r * r).astype(np.uint8)


def se_square(l):
    return np.ones((2 * l + 1, 2 * l + 1), dtype=np.uint8)


def se_kernel(param):
    m = re.fullmatch(r"(disk|square)(\d+)", param)
    return se_disk(int(m.group(2))) if m.group(1) == "disk" else se_square(int(m.group(2)))


# ---------------------------------------------------------------- peers


def cv_label(img, connectivity=8, algorithm=cv2.CCL_SAUF):
    return cv2.connectedComponentsWithAlgorithm(img, connectivity, cv2.CV_32S, algorithm)


def raster_order(labels):
    """Renumbers a label image so that labels follow the first pixel of each
    component in raster order (what Tavrel's labelling gives)."""
    flat = labels.ravel()
    values, first = np.unique(flat, return_index=True)
    keep = values != 0
    values, first = values[keep], first[keep]
    table = np.zeros(int(flat.max()) + 1 if flat.size else 1, dtype=np.int32)
    table[values[np.argsort(first)]] = np.arange(1, len(values) + 1, dtype=np.int32)
    return table[labels], table


def border_labels(labels):
    return np.unique(np.concatenate([labels[0], labels[-1], labels[:, 0], labels[:, -1]]))


def keep_table(n, labels_to_keep):
    table = np.zeros(n, dtype=np.uint8)
    table[labels_to_keep] = 255
    table[0] = 0
    return table


def peer_rec_cc(mask, marker):
    n, labels = cv_label(mask, 8, cv2.CCL_DEFAULT)
    return keep_table(n, labels[marker > 0])[labels]


def peer_rec_scipy(mask, marker):
    # binary_propagation keeps seeds that lie outside the mask; a reconstruction does not.
    seeds = (marker > 0) & (mask > 0)
    out = ndimage.binary_propagation(seeds, structure=EIGHT, mask=mask > 0)
    return out.astype(np.uint8) * 255


def peer_rec_grey(mask, marker):
    return skmorph.reconstruction(marker, mask, method="dilation", footprint=EIGHT)


def peer_borderkill(img, _):
    n, labels = cv_label(img, 8, cv2.CCL_DEFAULT)
    table = np.full(n, 255, dtype=np.uint8)
    table[border_labels(labels)] = 0
    table[0] = 0
    return table[labels]


def peer_fill_flood(img, _):
    h, w = img.shape
    padded = np.zeros((h + 2, w + 2), dtype=np.uint8)
    padded[1:-1, 1:-1] = img
    flood_mask = np.zeros((h + 4, w + 4), dtype=np.uint8)
    cv2.floodFill(padded, flood_mask, (0, 0), 128, 0, 0, 8)  # 8-connected background from the frame
    return np.where(padded[1:-1, 1:-1] == 128, 0, 255).astype(np.uint8)


def peer_fill_scipy(img, _):
    return ndimage.binary_fill_holes(img > 0, structure=EIGHT).astype(np.uint8) * 255


def stats_vectors(stats):
    s = stats[1:]
    return s[:, cv2.CC_STAT_LEFT], s[:, cv2.CC_STAT_TOP], s[:, cv2.CC_STAT_WIDTH], s[:, cv2.CC_STAT_HEIGHT], s[:, cv2.CC_STAT_AREA]


def peer_surface(algorithm):
    def run(img, _):
        _, labels, stats, _ = cv2.connectedComponentsWithStatsWithAlgorithm(img, 8, cv2.CV_32S, algorithm)
        return labels, stats[1:, cv2.CC_STAT_AREA].copy()
    return run


def peer_ferret(algorithm):
    def run(img, _):
        _, labels, stats, _ = cv2.connectedComponentsWithStatsWithAlgorithm(img, 8, cv2.CV_32S, algorithm)
        x1, y1, w, h, _ = stats_vectors(stats)
        dh, dv = np.maximum(w - 1, 1), np.maximum(h - 1, 1)
        return labels, np.stack([np.maximum(dh, dv), dh, dv, x1, y1])
    return run


def reorder_vectors(labels, vectors):
    """Puts per-component vectors (columns by peer label - 1) into Tavrel's raster order."""
    _, table = raster_order(labels)
    return vectors[..., np.argsort(table[1:vectors.shape[-1] + 1])]


# ---------------------------------------------------------------- cases


class Peer:
    def __init__(self, name, run, compare=None, target=True):
        self.name = name      # shown in the table
        self.run = run        # run(image, marker) -> result
        self.compare = compare  # compare(ours, result) -> bool, None where the result differs by definition
        self.target = target  # counts for the target ratio


class Case:
    def __init__(self, name, image, op, param="", marker=None, peers=(), target=None, output="u8",
                 vectors=1, repeat=None, memory=None):
        self.name, self.image, self.op, self.param = name, image, op, param
        self.memory = memory    # limit on the peak memory ours adds, bytes per pixel (None: none)
        self.marker = marker    # marker(image) -> uint8 array, or None
        self.peers = list(peers)
        self.target = target
        self.output = output    # "u8", "i32" (label image), "vec" (per-component vectors) or "raw"
        #                         (any dtype and shape, as ops_tool's report gives them)
        self.vectors = vectors  # rows of a "vec" output
        self.repeat = repeat    # repeat count override for slow peers


def equal_u8(ours, result):
    return np.array_equal(ours, np.asarray(result).astype(np.uint8)) and np.asarray(result).max() <= 255


def equal_labels(renumber):
    def compare(ours, result):
        n, labels = result
        peer = raster_order(labels)[0] if renumber else labels
        return np.array_equal(ours, peer)
    return compare


def equal_vectors(renumber):
    def compare(ours, result):
        labels, vectors = result
        vectors = np.atleast_2d(vectors)
        if renumber:
            vectors = reorder_vectors(labels, vectors)
        return ours.shape == vectors.shape and np.array_equal(ours, vectors)
    return compare


def marker_one_seed(mask):
    """A single 255 pixel: the object pixel nearest the image centre."""
    ys, xs = np.nonzero(mask)
    h, w = mask.shape
    k = int(np.argmin((ys - h // 2) ** 2 + (xs - w // 2) ** 2))
    marker = np.zeros_like(mask)
    marker[ys[k], xs[k]] = 255
    return marker


def marker_grid(mask):
    """255 on every 64th pixel of every 64th row."""
    marker = np.zeros_like(mask)
    marker[::64, ::64] = 255
    return marker


def marker_minus_20(img):
    return np.maximum(img.astype(np.int16) - 20, 0).astype(np.uint8)


def morphology_cases(size):
    cases = []
    for param, target in (("disk1", 1.5), ("square1", 1.5), ("square7", 1.5), ("disk5", 1.0), ("disk10", 0.6)):
        kernel = se_kernel(param)
        label = {"disk": "SEDisk", "square": "SECarre"}[re.match(r"[a-z]+", param).group(0)]
        radius = re.search(r"\d+", param).group(0)
        cases.append(Case(f"Erode {label}({radius})", ("relief", size), "erode", param, target=target, peers=[
            Peer("cv2.erode", lambda im, _, k=kernel: cv2.erode(
                im, k, borderType=cv2.BORDER_CONSTANT, borderValue=255), equal_u8)]))
        cases.append(Case(f"Dilate {label}({radius})", ("relief", size), "dilate", param, target=target, peers=[
            Peer("cv2.dilate", lambda im, _, k=kernel: cv2.dilate(
                im, k, borderType=cv2.BORDER_CONSTANT, borderValue=0), equal_u8)]))
    return cases


def all_cases(sizes):
    cases = []
    for size in sizes:
        cases.append(Case("Thr one threshold (128)", ("relief", size), "thr", "128", target=1.5, peers=[
            Peer("cv2.threshold", lambda im, _: cv2.threshold(im, 127, 255, cv2.THRESH_BINARY)[1], equal_u8)]))
        cases += morphology_cases(size)
        for marker, label in ((marker_one_seed, "one seed"), (marker_grid, "seed grid")):
            cases.append(Case(f"RecMorpho binary, {label}", ("blobs", size), "rec", marker=marker, target=1.0, peers=[
                Peer("cv2 label + keep", peer_rec_cc, equal_u8),
                Peer("ndimage.binary_propagation", peer_rec_scipy, equal_u8)]))
        for op, name, conn in (("label8", "LabelCC", 8), ("label4", "LabelCC4C", 4)):
            for image in ("blobs", "noise128"):
                cases.append(Case(f"{name} {image}", (image, size), op, output="i32", target=1.5, peers=[
                    Peer("cv2 CCL_SAUF", lambda im, _, c=conn: cv_label(im, c, cv2.CCL_SAUF), equal_labels(False)),
                    Peer("cv2 default (renumbered)", lambda im, _, c=conn: cv_label(im, c, cv2.CCL_DEFAULT),
                         equal_labels(True), target=False)]))
        cases.append(Case("BorderKill", ("blobs", size), "borderkill", target=1.2, peers=[
            Peer("cv2 label + border table", peer_borderkill, equal_u8)]))
        cases.append(Case("BoucheTrou", ("blobs", size), "bouchetrou", target=1.5, peers=[
            Peer("cv2.floodFill", peer_fill_flood, equal_u8),
            Peer("ndimage.binary_fill_holes", peer_fill_scipy, equal_u8)]))
        cases.append(Case("SurfaceCC", ("blobs", size), "surface", output="vec", target=1.0, peers=[
            Peer("cv2 withStats SAUF", peer_surface(cv2.CCL_SAUF), equal_vectors(False)),
            Peer("cv2 withStats default", peer_surface(cv2.CCL_DEFAULT), equal_vectors(True))]))
        cases.append(Case("DiamFerretCC", ("blobs", size), "diamferret", output="vec", vectors=5, target=1.0, peers=[
            Peer("cv2 withStats SAUF", peer_ferret(cv2.CCL_SAUF), equal_vectors(False)),
            Peer("cv2 withStats default", peer_ferret(cv2.CCL_DEFAULT), equal_vectors(True))]))
    cases += family_cases(sizes)
    if 2048 in sizes:
        cases.append(Case("RecMorpho grey, marker = image - 20", ("relief", 2048), "rec", marker=marker_minus_20,
                          target=0.05, repeat=2, peers=[
                              Peer("skimage reconstruction", peer_rec_grey, equal_u8)]))
    return cases


def family_cases(sizes):
    """The cases of every bench/peers_<family>.py, in name order. Each module
    defines cases(sizes, lib), lib being this module (Case, Peer, the
    comparisons and helpers above)."""
    import importlib
    lib = sys.modules[__name__]
    cases = []
    for name in sorted(os.listdir(HERE)):
        if name.startswith("peers_") and name.endswith(".py"):
            cases += importlib.import_module(name[:-3]).cases(sizes, lib)
    return cases


# ---------------------------------------------------------------- running


class Bench:
    def __init__(self, build, folder, repeat, rounds, warm=False):
        self.warm = warm
        self.images_tool = os.path.join(build, "bench", "images_tool")
        self.ops_tool = os.path.join(build, "bench", "ops_tool")
        self.folder, self.repeat, self.rounds = folder, repeat, rounds
        self.images, self.paths = {}, {}

    def image(self, kind, size):
        """The standard image (kind, W, H) as an array, and its PGM path."""
        key = (kind, size)
        if key not in self.images:
            w, h = size if isinstance(size, tuple) else (size, size)
            if kind == "noise128":
                noise, _ = self.image("noise", size)
                path = os.path.join(self.folder, f"noise128_{w}x{h}.pgm")
                write_pgm(path, (noise >= 128).astype(np.uint8) * 255)
            else:
                out = subprocess.run([self.images_tool, self.folder, kind, str(w), str(h)], check=True,
                                     capture_output=True, text=True)
                path = out.stdout.strip()
            self.images[key], self.paths[key] = read_pgm(path), path
        return self.images[key], self.paths[key]

    def ours(self, op, path, param, marker_path, repeat, out_path):
        cmd = [self.ops_tool, op, path, out_path, "--repeat", str(repeat)]
        if self.warm:
            cmd.append("--warm-malloc")
        if param:
            cmd += ["--param", param]
        if marker_path:
            cmd += ["--marker", marker_path]
        proc = subprocess.run(cmd, capture_output=True, text=True)
        if proc.returncode != 0:
            return None, proc.stderr.strip().splitlines()[:1]
        return json.loads(proc.stdout.strip().splitlines()[-1]), None

    @staticmethod
    def best_of(fn, repeat):
        best, result = float("inf"), None
        for _ in range(repeat):
            t0 = time.perf_counter()
            result = fn()
            best = min(best, (time.perf_counter() - t0) * 1000.0)
        return best, result


M_TRIM_THRESHOLD, M_MMAP_THRESHOLD = -1, -3


def fix_allocator():
    """The warm allocator settings of bench/allocator.h, which ops_tool applies to itself with --warm-malloc."""
    libc = ctypes.CDLL("libc.so.6")
    libc.mallopt(M_MMAP_THRESHOLD, 32 << 20)
    libc.mallopt(M_TRIM_THRESHOLD, 1 << 30)


def progress(text):
    """A progress line on a terminal; nothing when standard error is a file or pipe."""
    if sys.stderr.isatty():
        print(f"  {text}", file=sys.stderr, flush=True)


def fmt_ms(v):
    return "-" if v is None else (f"{v:.2f}" if v < 100 else f"{v:.0f}")


def size_text(shape):
    return f"{shape[1]}x{shape[0]}"


def run_cases(bench, cases, out):
    rows, memory = [], []
    for case in cases:
        img, path = bench.image(*case.image)
        marker_path = None
        marker = None
        if case.marker:
            marker = case.marker(img)
            marker_path = os.path.join(bench.folder, f"marker_{case.op}_{id(case)}.pgm")
            write_pgm(marker_path, marker)
        repeat = case.repeat or bench.repeat
        out_path = os.path.join(bench.folder, "ours.out")
        ours_best, report, error = float("inf"), None, None
        peer_best = [float("inf")] * len(case.peers)
        peer_result = [None] * len(case.peers)
        for _ in range(bench.rounds):
            rep, error = bench.ours(case.op, path, case.param, marker_path, repeat, out_path)
            if rep is None:
                break
            report = rep
            ours_best = min(ours_best, rep["best_ms"])
            for i, peer in enumerate(case.peers):
                t, res = bench.best_of(lambda: peer.run(img, marker), repeat)
                if t < peer_best[i]:
                    peer_best[i] = t
                peer_result[i] = res
        if report is None:
            for peer in case.peers:
                t, _ = bench.best_of(lambda: peer.run(img, marker), repeat)
                rows.append((case.name, size_text(img.shape), None, peer.name, t, None, case.target, "n/a",
                             "ours n/a" + (f" ({error[0]})" if error else "")))
            continue
        h, w = img.shape
        if case.output == "u8":
            ours_out = read_pgm(out_path)
        elif case.output == "raw":
            ours_out = np.fromfile(out_path, dtype="<" + report["dtype"]).reshape(report["shape"])
        elif case.output == "i32":
            ours_out = read_int32(out_path).reshape(h, w)
        else:
            ours_out = read_int32(out_path)
            ours_out = ours_out.reshape(case.vectors, -1)
        target_times = [t for t, p in zip(peer_best, case.peers) if p.target]
        fastest = min(target_times) if target_times else None
        for i, peer in enumerate(case.peers):
            ratio = ours_best / peer_best[i]
            met = ""
            if case.target is not None and peer.target and peer_best[i] == fastest:
                met = "met" if ratio <= case.target else "MISSED"
            same = "-" if peer.compare is None else ("yes" if peer.compare(ours_out, peer_result[i]) else "NO")
            rows.append((case.name, size_text(img.shape), ours_best, peer.name, peer_best[i], ratio, case.target,
                         met, same))
        memory.append((case.name, size_text(img.shape), report["peak_extra_bytes"],
                       report["peak_extra_bytes"] / (w * h), case.memory))
        progress(f"{case.name} {size_text(img.shape)}: ours {fmt_ms(ours_best)} ms")
    print_table(out, ["operation", "size", "ours ms", "peer", "peer ms", "ratio", "target", "met", "equal"],
                [(r[0], r[1], fmt_ms(r[2]), r[3], fmt_ms(r[4]), "-" if r[5] is None else f"{r[5]:.2f}",
                  "-" if r[6] is None else f"<= {r[6]}", r[7], r[8]) for r in rows])
    print("", file=out)
    def limit(name, per_pixel, own):
        bound = own if own is not None else LABEL_BYTES_PER_PIXEL if name.startswith("LabelCC") else None
        if bound is None:
            return "", ""
        return f"<= {bound}", "met" if per_pixel <= bound else "MISSED"

    print_table(out, ["operation", "size", "peak extra MB", "bytes/pixel", "limit", "met"],
                [(m[0], m[1], f"{m[2] / 1e6:.1f}", f"{m[3]:.2f}", *limit(m[0], m[3], m[4])) for m in memory])
    return rows


def print_table(out, header, rows):
    widths = [max(len(str(x)) for x in col) for col in zip(header, *rows)]
    line = "  ".join(f"{{:{'<' if i in (0, 3) else '>'}{w}}}" for i, w in enumerate(widths))
    print(line.format(*header), file=out)
    print("  ".join("-" * w for w in widths), file=out)
    for r in rows:
        print(line.format(*[str(x) for x in r]), file=out)
    out.flush()


# ---------------------------------------------------------------- lobe stage


def run_lobe(bench, out, fs1=0.5):
    try:
        from lobe_pipeline import lobe_scipy
    except ImportError as e:
        print(f"lobe stage: no scipy pipeline ({e})", file=out)
        return
    rows = []
    for kind, target in (("lobe", 0.3), ("blobs", 0.5)):
        for size in ((1440, 720), (4096, 2048)):
            img, path = bench.image(kind, size)
            out_path = os.path.join(bench.folder, "ours_lobe.pgm")
            ours_best, peer_best, rep, result = float("inf"), float("inf"), None, None
            for _ in range(bench.rounds):
                rep, error = bench.ours("lobe", path, str(fs1), None, bench.repeat, out_path)
                if rep is None:
                    break
                ours_best = min(ours_best, rep["best_ms"])
                t, result = bench.best_of(lambda: lobe_scipy(img, fs1), bench.repeat)
                peer_best = min(peer_best, t)
            if rep is None:
                t, _ = bench.best_of(lambda: lobe_scipy(img, fs1), bench.repeat)
                rows.append((f"lobe stage, {kind}", f"{size[0]}x{size[1]}", "-", "scipy pipeline", fmt_ms(t), "-",
                             f"<= {target}", "n/a", "ours n/a" + (f" ({error[0]})" if error else ""), "-", "-"))
                continue
            planes = read_pgm(out_path).reshape(3, size[1], size[0])
            same_planes = all(np.array_equal(planes[i], result[i]) for i in range(3))
            same_row = [float(v) for v in rep["measures"]] == [float(v) for v in result[3]]
            ratio = ours_best / peer_best
            rows.append((f"lobe stage, {kind}", f"{size[0]}x{size[1]}", fmt_ms(ours_best), "scipy pipeline",
                         fmt_ms(peer_best), f"{ratio:.2f}", f"<= {target}", "met" if ratio <= target else "MISSED",
                         "yes" if same_planes and same_row else
                         f"NO (planes {'ok' if same_planes else 'differ'}, row {'ok' if same_row else 'differs'})",
                         f"{rep['peak_extra_bytes'] / 1e6:.1f}", f"{rep['peak_extra_bytes'] / (2 * img.size):.2f}"))
            progress(f"lobe stage {kind} {size}: ours {fmt_ms(ours_best)} ms")
    print_table(out, ["operation", "size", "ours ms", "peer", "peer ms", "ratio", "target", "met", "equal",
                      "ours peak extra MB", "bytes/pixel of D"], rows)
    return rows


def run_process(build, bench, out, fs1=0.5):
    """The whole program on a 4096 x 2048 8-bit BMP: wall time and peak memory."""
    from PIL import Image
    exe = os.path.join(build, "bin", "Tavrel")
    if not os.path.exists(exe):
        print("whole process: no executable", file=out)
        return
    img, _ = bench.image("lobe", (4096, 2048))
    run_dir = os.path.join(bench.folder, "process")
    os.makedirs(run_dir, exist_ok=True)
    shutil.copy(exe, os.path.join(run_dir, "Tavrel"))
    Image.fromarray(img, "L").save(os.path.join(run_dir, "in.bmp"), "BMP")  # 8-bit palette BMP
    with open(os.path.join(run_dir, "TavrelPAR.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<Parameters>\n'
                '  <IN Value="in.bmp"/>\n  <OUT Value="out.bmp"/>\n  <FileName Value="in.bmp"/>\n'
                f'  <fs1 Value="{fs1}"/>\n  <Export Value="export.txt"/>\n</Parameters>\n')
    measure = os.path.join(build, "bench", "measure_tool")
    best_wall, peak, status = float("inf"), 0, None
    for _ in range(max(1, bench.rounds)):
        for name in ("out.bmp", "export.txt"):
            if os.path.exists(os.path.join(run_dir, name)):
                os.remove(os.path.join(run_dir, name))
        # Started through the small launcher: a child forked from this Python
        # process would report this process's size as its own peak.
        proc = subprocess.run([measure, os.path.join(run_dir, "Tavrel")], cwd=run_dir, capture_output=True, text=True)
        if proc.returncode != 0:
            print(f"whole process: measure_tool failed: {proc.stderr.strip()}", file=out)
            return
        rep = json.loads(proc.stdout.strip().splitlines()[-1])
        best_wall = min(best_wall, rep["wall_ms"])
        peak = max(peak, rep["peak_bytes"])
        status = rep["exit"]
    produced = all(os.path.exists(os.path.join(run_dir, f)) for f in ("out.bmp", "export.txt"))
    doubled = 2 * img.size
    per_pixel = peak / doubled
    met = "met" if per_pixel <= 16 and status == 0 and produced else "MISSED"
    print_table(out, ["whole process", "size", "exit", "outputs", "wall ms", "peak MB", "bytes/pixel of D", "target",
                      "met"],
                [("Tavrel on an 8-bit BMP", "4096x2048", status, "written" if produced else "MISSING",
                  fmt_ms(best_wall), f"{peak / 1e6:.1f}", f"{per_pixel:.2f}", "<= 16", met)])
    return [("whole process, peak memory", "4096x2048", None, None, None, None, None, met, "-")]


def summary(rows, out):
    """Prints the targets missed and the outputs that differ; 1 when an output differs."""
    judged = [r for r in rows if r[7] in ("met", "MISSED")]
    missed = [f"{r[0]} {r[1]}" for r in judged if r[7] == "MISSED"]
    compared = [r for r in rows if r[8] not in ("-", None) and not str(r[8]).startswith("ours n/a")]
    differ = [f"{r[0]} {r[1]} ({r[3]})" for r in compared if r[8] != "yes"]
    print(f"Summary: targets met {len(judged) - len(missed)} of {len(judged)}; outputs equal "
          f"{len(compared) - len(differ)} of {len(compared)}", file=out)
    for name in missed:
        print(f"  target missed: {name}", file=out)
    for name in differ:
        print(f"  OUTPUT DIFFERS: {name}", file=out)
    return 1 if differ else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    parser.add_argument("--sizes", default="2048,4096")
    parser.add_argument("--repeat", type=int, default=5, help="timed calls per side and round")
    parser.add_argument("--rounds", type=int, default=3, help="alternations of ours and the peers")
    parser.add_argument("--only", default="", help="run only the operations whose name contains this text")
    parser.add_argument("--no-process", action="store_true", help="skip the whole-program run")
    parser.add_argument("--keep", default="", help="write the images to this folder and keep them")
    parser.add_argument("--warm", action="store_true",
                        help="the same fixed allocator settings on both sides (mmap 32 MiB, trim 1 GiB)")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",") if s]
    build = os.path.abspath(args.build)
    for tool in ("images_tool", "ops_tool"):
        if not os.path.exists(os.path.join(build, "bench", tool)):
            sys.exit(f"peers.py: {build}/bench/{tool} is missing; build the benchmarks first")
    folder = args.keep or tempfile.mkdtemp(prefix="tavrel-peers-")
    os.makedirs(folder, exist_ok=True)
    try:
        if args.warm:
            fix_allocator()
        bench = Bench(build, folder, args.repeat, args.rounds, args.warm)
        out = sys.stdout
        print(f"Peers: OpenCV {cv2.__version__}, scipy {__import__('scipy').__version__}, scikit-image "
              f"{__import__('skimage').__version__}, numpy {np.__version__}; single-threaded; best of "
              f"{args.repeat} x {args.rounds} rounds; allocator "
              f"{'warm on both sides (mmap 32 MiB, trim 1 GiB)' if args.warm else 'as in a user process'}\n",
              file=out)
        cases = [c for c in all_cases(sizes) if args.only.lower() in c.name.lower()]
        rows = []
        if cases:
            rows += run_cases(bench, cases, out)
            print("", file=out)
        if args.only.lower() in "lobe stage":
            rows += run_lobe(bench, out) or []
            print("", file=out)
        if not args.no_process and args.only.lower() in "whole process":
            rows += run_process(build, bench, out) or []
            print("", file=out)
        return summary(rows, out)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
