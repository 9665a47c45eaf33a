#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time from its seed
# corpus. Exits non-zero on the first crash, leak, timeout or out-of-memory.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seed folders of each target, from the committed test data.
seeds_for() {
  case "$1" in
    picture_fuzz) echo "$root/tests/data/bmp $root/tests/data/png $root/tests/data/tiff" ;;
    tiff_fuzz) echo "$root/tests/data/tiff" ;;
    document_fuzz) echo "$root/fuzz/seeds/document" ;;
    numbers_fuzz) echo "$root/fuzz/seeds/numbers" ;;
    cur_fuzz) echo "$root/fuzz/seeds/cur" ;;
    exports_fuzz) echo "$root/fuzz/seeds/exports $root/tests/data/datafiles" ;;
    *) echo "$root/fuzz/seeds/${1%_fuzz}" ;;
  esac
}

status=0
for target in "$root/$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  seeds=()
  for d in $(seeds_for "$name"); do [ -d "$d" ] && seeds+=("$d"); done
  echo "fuzz-smoke: $name for ${seconds}s (seeds: ${seeds[*]:-none})"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/$name-" "$corpus" "${seeds[@]}" > "$work/$name.log" 2>&1; then
    echo "fuzz-smoke: $name FAILED"; tail -n 60 "$work/$name.log"
    for a in "$work/$name"-*; do [ -f "$a" ] && { echo "artifact: $a"; od -A x -t x1z "$a" | head -n 20 || true; }; done
    status=1
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/$name.log" | sed "s/^/  /"
  fi
done
exit $status
