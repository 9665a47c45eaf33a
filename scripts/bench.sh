#!/usr/bin/env bash
# Runs the benchmarks of a build: every Google Benchmark executable
# <build>/bench/*_bench (short runs), then the peer comparison bench/peers.py
# (OpenCV, scipy, scikit-image on the same images in the same run) and the
# batch throughput bench/batch_throughput.py (TavrelBatch and tavrel.batch
# against a multiprocessing pool of the numpy/scipy pipeline). Everything
# printed also goes to <build>/bench-results.txt.
#
# Usage: scripts/bench.sh [build folder] [peers.py options...]
#   BENCH_MIN_TIME  seconds per Google Benchmark case (default 0.2)
#   BENCH_FILTER    --benchmark_filter for the Google Benchmark cases (default: all)
#
# Exits non-zero when a benchmark executable or peers.py fails; the others
# still run.
set -uo pipefail
build=${1:-build}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
case "$build" in
  /*) bin_dir=$build ;;
  *) bin_dir=$root/$build ;;
esac
results="$bin_dir/bench-results.txt"
min_time=${BENCH_MIN_TIME:-0.2}
filter=${BENCH_FILTER:-.}

if [ ! -d "$bin_dir/bench" ]; then
  echo "bench.sh: $bin_dir/bench does not exist; build first (make build)" >&2
  exit 1
fi

status=0
{
  echo "Tavrel benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo
  shopt -s nullglob
  for exe in "$bin_dir"/bench/*_bench; do
    [ -x "$exe" ] || continue
    echo "== $(basename "$exe")"
    if ! "$exe" --benchmark_min_time="$min_time" --benchmark_filter="$filter" 2>&1; then
      echo "bench.sh: $(basename "$exe") failed" >&2
      status=1
    fi
    echo
  done
  echo "== bench/peers.py"
  if ! /usr/bin/python3 "$root/bench/peers.py" --build "$bin_dir" "$@"; then
    echo "bench.sh: peers.py failed" >&2
    status=1
  fi
  echo
  echo "== bench/batch_throughput.py"
  if ! /usr/bin/python3 "$root/bench/batch_throughput.py" --build "$bin_dir"; then
    echo "bench.sh: batch_throughput.py failed" >&2
    status=1
  fi
  exit $status
} 2>&1 | tee "$results"
status=${PIPESTATUS[0]}
echo "bench.sh: results written to $results"
exit "$status"
