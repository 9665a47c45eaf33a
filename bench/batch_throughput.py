#!/usr/bin/python3
"""Throughput of TavrelBatch over a series of lobe images, against the
numpy/scipy pipeline of bench/lobe_pipeline.py mapped over the same files
with multiprocessing.Pool, and, when the Python module is built, against
tavrel.batch.analyse on a two-worker Dask LocalCluster.

The series: the standard lobe image of bench/standard_images.h (written by
bench/images_tool) rotated about the pole (columns shifted round the turn)
by a different amount for each image and given uniform noise of +-6, saved
as 8-bit grey BMPs. The files are read once before timing, so every run
reads them from the page cache.

Timed, each the best of --repeat rounds taken in turns:
  - TavrelBatch --jobs N for each N of --jobs (the whole process: start,
    reading, analysis, the CSV table), and once more with --out (overlays);
  - the Python pool on all cores: Pool(cores).map of read (PIL) + lobe_scipy,
    the pool's start included, the interpreter's start and imports not;
  - tavrel.batch.analyse(paths, fs1) on the threads of this process, and
    with a client of LocalCluster(n_workers=2), the cluster's start not
    included.
Every row of ours is checked against the pipeline's numbers.

Usage: /usr/bin/python3 bench/batch_throughput.py [--build build] [--images 500]
           [--size 1440x720] [--jobs 1,2,4,all] [--repeat 3] [--no-dask]
"""
import argparse
import csv
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from lobe_pipeline import lobe_scipy, mean_of_planes  # noqa: E402

FS1 = 0.5
SEED = 20261222


def cores():
    return len(os.sched_getaffinity(0))


def make_series(build, folder, count, size):
    """The series' files, made from the standard lobe image."""
    W, H = size
    tool = os.path.join(build, "bench", "images_tool")
    base_path = subprocess.run([tool, folder, "lobe", str(W), str(H)], check=True, capture_output=True,
                               text=True).stdout.strip()
    base = np.asarray(Image.open(base_path), dtype=np.int16)
    os.unlink(base_path)
    rng = np.random.default_rng(SEED)
    paths = []
    for i in range(count):
        shift = (i * 7919) % W
        image = np.roll(base, shift, axis=1) + rng.integers(-6, 7, size=base.shape, dtype=np.int16)
        path = os.path.join(folder, f"lobe_{i:04d}.bmp")
        Image.fromarray(np.clip(image, 0, 255).astype(np.uint8), mode="L").save(path)
        paths.append(path)
    return paths


def analyse_file(path):
    """One image the way a user would script it: PIL, then the scipy pipeline."""
    image = mean_of_planes(np.asarray(Image.open(path)))
    return lobe_scipy(image, FS1)[3]


def run_pool(paths, processes):
    start = time.perf_counter()
    with multiprocessing.get_context("fork").Pool(processes) as pool:
        rows = pool.map(analyse_file, paths, chunksize=max(1, len(paths) // (8 * processes)))
    return time.perf_counter() - start, rows


def run_ours(exe, list_path, folder, jobs, overlays):
    """Seconds, the rows of the CSV table and the peak memory in MB (through
    /usr/bin/time, whose child starts afresh: a child forked from this
    process would count the pages it shares with it)."""
    table = os.path.join(folder, "table.csv")
    args = [exe, "--fs1", str(FS1), "--jobs", str(jobs), "--csv", "--table", table, "--list", list_path]
    out_dir = os.path.join(folder, "overlays")
    if overlays:
        shutil.rmtree(out_dir, ignore_errors=True)
        args += ["--out", out_dir]
    rss_path = os.path.join(folder, "rss.txt")
    if os.access("/usr/bin/time", os.X_OK):
        args = ["/usr/bin/time", "-f", "%M", "-o", rss_path] + args
    start = time.perf_counter()
    r = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if r.returncode != 0:
        raise SystemExit(f"TavrelBatch ended with {r.returncode}: {r.stderr}")
    with open(table, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    rss = None
    if os.path.exists(rss_path):
        with open(rss_path) as f:
            rss = int(f.read().split()[-1]) / 1024.0
    return elapsed, rows, rss


def run_threads(build, paths, repeat):
    """Seconds of the best of `repeat` calls of tavrel.batch.analyse without a
    client (the threads of this process), or None without the module."""
    sys.path.insert(0, os.path.join(build, "python"))
    try:
        import tavrel.batch
    except ImportError:
        return None
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        tavrel.batch.analyse(paths, FS1)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def run_dask(build, paths, repeat):
    """Seconds of the best of `repeat` calls on a two-worker LocalCluster, and the rows."""
    sys.path.insert(0, os.path.join(build, "python"))
    try:
        import tavrel.batch
        from distributed import Client, LocalCluster
    except ImportError as e:
        print(f"Dask path not measured: {e}")
        return None
    with LocalCluster(n_workers=2, threads_per_worker=max(1, cores() // 2), processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        tavrel.batch.analyse(paths[:4], FS1, client=client)  # workers import the module
        best, rows = None, None
        for _ in range(repeat):
            start = time.perf_counter()
            rows = tavrel.batch.analyse(paths, FS1, client=client)
            elapsed = time.perf_counter() - start
            best = elapsed if best is None else min(best, elapsed)
    return best, rows


def measures_of(row):
    return [float(row[k]) for k in ("Distance", "RadialDeviation", "TangentialDeviation", "XPosition",
                                    "YPosition")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--images", type=int, default=500)
    parser.add_argument("--size", default="1440x720")
    parser.add_argument("--jobs", default="1,2,4,all")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--no-dask", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    exe = os.path.join(build, "bin", "TavrelBatch")
    size = tuple(int(v) for v in args.size.split("x"))
    all_cores = cores()
    jobs = [all_cores if j == "all" else int(j) for j in args.jobs.split(",")]

    folder = tempfile.mkdtemp(prefix="tavrel-batch-bench-")
    try:
        paths = make_series(build, folder, args.images, size)
        list_path = os.path.join(folder, "series.txt")
        with open(list_path, "w") as f:
            f.write("".join(p + "\n" for p in paths))
        for p in paths:  # into the page cache
            with open(p, "rb") as f:
                f.read()
        print(f"{len(paths)} lobe images of {size[0]} x {size[1]}, {all_cores} cores; "
              f"load average before: {' '.join(f'{v:.1f}' for v in os.getloadavg())}")

        ours = {j: None for j in jobs}
        ours_out, peak, pool_best, pool_rows = None, {}, None, None
        for _ in range(args.repeat):
            for j in jobs:
                t, rows, rss = run_ours(exe, list_path, folder, j, False)
                ours[j] = t if ours[j] is None else min(ours[j], t)
                peak[j] = max(peak.get(j) or 0.0, rss or 0.0) if rss is not None else None
            t, _, _ = run_ours(exe, list_path, folder, all_cores, True)
            ours_out = t if ours_out is None else min(ours_out, t)
            t, pool_rows = run_pool(paths, all_cores)
            pool_best = t if pool_best is None else min(pool_best, t)

        # Same numbers on both sides.
        for row, expected in zip(rows, pool_rows):
            if row["Status"] != "ok" or measures_of(row) != [float(v) for v in expected]:
                raise SystemExit(f"rows differ for {row['Path']}: {row} vs {expected}")

        threads = run_threads(build, paths, args.repeat)
        dask = None if args.no_dask else run_dask(build, paths, args.repeat)
        if dask is not None:
            for row, expected in zip(dask[1], pool_rows):
                if row["Status"] != "ok" or measures_of(row) != [float(v) for v in expected]:
                    raise SystemExit(f"Dask rows differ for {row['Path']}: {row} vs {expected}")

        n = len(paths)
        pool_rate = n / pool_best
        print(f"load average after: {' '.join(f'{v:.1f}' for v in os.getloadavg())}")
        print()
        print("| run | jobs | seconds | images/s | speed-up vs 1 job | vs Python pool | peak RSS MB |")
        print("|---|---|---|---|---|---|---|")
        base = ours[jobs[0]] if jobs[0] == 1 else None
        for j in jobs:
            speed = f"{base / ours[j]:.2f}" if base else "-"
            rss = f"{peak[j]:.0f}" if peak[j] is not None else "-"
            print(f"| TavrelBatch | {j} | {ours[j]:.3f} | {n / ours[j]:.0f} | {speed} | "
                  f"{(n / ours[j]) / pool_rate:.2f} | {rss} |")
        print(f"| TavrelBatch --out (overlays) | {all_cores} | {ours_out:.3f} | {n / ours_out:.0f} | - | "
              f"{(n / ours_out) / pool_rate:.2f} | - |")
        print(f"| Python Pool, numpy/scipy | {all_cores} | {pool_best:.3f} | {pool_rate:.0f} | - | 1.00 | - |")
        if threads is not None:
            print(f"| tavrel.batch.analyse, threads of one process | {all_cores} | {threads:.3f} | "
                  f"{n / threads:.0f} | - | {(n / threads) / pool_rate:.2f} | - |")
        if dask is not None:
            print(f"| tavrel.batch.analyse, LocalCluster 2 workers x {max(1, all_cores // 2)} threads | "
                  f"{2 * max(1, all_cores // 2)} | {dask[0]:.3f} | {n / dask[0]:.0f} | - | "
                  f"{(n / dask[0]) / pool_rate:.2f} | - |")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
