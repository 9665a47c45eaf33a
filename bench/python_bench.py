#!/usr/bin/python3
"""Times the Python module against the C++ calls it wraps.

    bench/python_bench.py [--build BUILD] [--repeat 5] [--rounds 3]

1. Binding overhead: one call, array in and array out, against the same call
   in C++ (BUILD/bench/ops_tool, the operation alone), on the standard
   4096 x 4096 images; target: at most 1.3 times the C++ time for Erode by
   SEDisk(1).
2. The same calls repeated from Python as the module comes (the library
   sets glibc's mmap threshold to 32 MiB and its trim threshold to 1 GiB when
   it is loaded, and the module keeps the buffers of results of 32 MiB and
   more for the next results) and with glibc's default settings
   (TAVREL_DEFAULT_MALLOC=1 in the environment of both sides), each side in
   a fresh process.
3. Threads: two threads each making the same long call, against one call
   (1.0 = fully parallel, 2.0 = serial); reported, not judged.

Both sides alternate for --rounds rounds; the best time of each is kept.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# (name, image kind, ops_tool operation, its --param, the Python call of
# module t on image I with the structuring elements se, made outside the call)
CALLS = [
    ("Erode SEDisk(1)", "relief", "erode", "disk1", lambda t, I, se: t.Erode(I, se[1], -1, -1)),
    ("Erode SEDisk(10)", "relief", "erode", "disk10", lambda t, I, se: t.Erode(I, se[10], -1, -1)),
    ("Thr one threshold", "relief", "thr", "128", lambda t, I, se: t.Thr(I, 128, 0)),
    ("Dilate SEDisk(1)", "relief", "dilate", "disk1", lambda t, I, se: t.Dilate(I, se[1], -1, -1)),
    ("LabelCC blobs", "blobs", "label8", "", lambda t, I, se: t.LabelCC(I)),
    ("LabelCC4C blobs", "blobs", "label4", "", lambda t, I, se: t.LabelCC4C(I)),
    ("BorderKill blobs", "blobs", "borderkill", "", lambda t, I, se: t.BorderKill(I)),
    ("BoucheTrou blobs", "blobs", "bouchetrou", "", lambda t, I, se: t.BoucheTrou(I)),
]
TARGETS = {"Erode SEDisk(1)": 1.3}


def timed(fn):
    t0 = time.perf_counter()
    fn()
    return (time.perf_counter() - t0) * 1000.0


def worker(args):
    """Times the Python calls in this process; prints one JSON object."""
    import tavrel
    from peers import read_pgm
    images = {kind: read_pgm(path) for kind, path in json.loads(args.images).items()}
    se = {1: tavrel.SEDisk(1), 10: tavrel.SEDisk(10)}
    out = {}
    for name, kind, _op, _param, call in CALLS:
        image = images[kind]
        best = float("inf")
        for _ in range(args.repeat):
            t0 = time.perf_counter()
            call(tavrel, image, se)
            best = min(best, (time.perf_counter() - t0) * 1000.0)
        out[name] = best
    # What one copy of such an array costs here, for scale: the calls above
    # read their input and write their result in place, without one.
    image = images["relief"]
    out["copy"] = min(timed(image.copy) for _ in range(args.repeat))
    if args.threads:
        image, se = images["relief"], tavrel.SEDisk(10)
        run = lambda: tavrel.Erode(image, se, -1, -1)  # noqa: E731
        one = float("inf")
        for _ in range(args.repeat):
            t0 = time.perf_counter()
            run()
            one = min(one, time.perf_counter() - t0)
        two = float("inf")
        for _ in range(args.repeat):
            threads = [threading.Thread(target=run) for _ in range(2)]
            t0 = time.perf_counter()
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            two = min(two, time.perf_counter() - t0)
        out["threads"] = {"one_ms": one * 1000, "two_ms": two * 1000}
    print(json.dumps(out))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--threads", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--images", default="{}", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        return worker(args)

    from peers import Bench, print_table
    build = os.path.abspath(args.build)
    env = dict(os.environ, PYTHONPATH=os.path.join(build, "python") + os.pathsep + HERE)
    folder = tempfile.mkdtemp(prefix="tavrel-python-bench-")
    try:
        return run(args, build, env, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run(args, build, env, folder):
    from peers import Bench, print_table
    cpp = Bench(build, folder, args.repeat, 1)
    images = {kind: cpp.image(kind, 4096)[1] for kind in ("relief", "blobs")}
    best = {}  # (side, warm, name) -> ms
    copy_ms = float("inf")
    threads = None
    for _ in range(args.rounds):
        for warm in (True, False):
            # Both sides, and the ops_tool processes, see the same environment.
            if warm:
                os.environ.pop("TAVREL_DEFAULT_MALLOC", None)
                env.pop("TAVREL_DEFAULT_MALLOC", None)
            else:
                os.environ["TAVREL_DEFAULT_MALLOC"] = env["TAVREL_DEFAULT_MALLOC"] = "1"
            for name, kind, op, param, _call in CALLS:
                rep, error = cpp.ours(op, images[kind], param, None, args.repeat, os.path.join(folder, "out"))
                if rep is None:
                    sys.exit(f"python_bench.py: ops_tool {op} failed: {error}")
                key = ("C++", warm, name)
                best[key] = min(best.get(key, float("inf")), rep["best_ms"])
            cmd = [sys.executable, __file__, "--worker", "--repeat", str(args.repeat), "--images", json.dumps(images)]
            if warm:
                cmd += ["--threads"]
            proc = subprocess.run(cmd, env=env, capture_output=True, text=True)
            if proc.returncode != 0:
                sys.exit(f"python_bench.py: worker failed:\n{proc.stderr}")
            rep = json.loads(proc.stdout.strip().splitlines()[-1])
            for name, *_ in CALLS:
                key = ("Python", warm, name)
                best[key] = min(best.get(key, float("inf")), rep[name])
            copy_ms = min(copy_ms, rep["copy"])
            if "threads" in rep:
                t = rep["threads"]
                if threads is None or t["two_ms"] < threads["two_ms"]:
                    threads = t
    print(f"Python module against the C++ call, 4096 x 4096, best of {args.repeat} x {args.rounds} rounds, "
          f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}\n")
    rows = []
    for name, *_ in CALLS:
        for warm in (True, False):
            c, p = best[("C++", warm, name)], best[("Python", warm, name)]
            target = TARGETS.get(name) if warm else None
            rows.append((name, "as linked" if warm else "glibc defaults", f"{c:.2f}", f"{p:.2f}", f"{p / c:.2f}",
                         f"<= {target}" if target else "-",
                         ("met" if p / c <= target else "MISSED") if target else ""))
    print_table(sys.stdout, ["operation", "allocator", "C++ ms", "Python ms", "ratio", "target", "met"], rows)
    print(f"\nOne numpy copy of a 4096 x 4096 byte array: {copy_ms:.2f} ms (for scale; these calls copy nothing)")
    if threads:
        print(f"Threads, Erode SEDisk(10) from Python: one call {threads['one_ms']:.1f} ms, two threads "
              f"{threads['two_ms']:.1f} ms, ratio {threads['two_ms'] / threads['one_ms']:.2f} "
              f"(1.0 = fully parallel, 2.0 = serial)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
