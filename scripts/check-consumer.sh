#!/usr/bin/env bash
# Builds and runs the small consumer project of tests/consumer/ against Tavrel
# the ways a user's project takes it: from the source tree (add_subdirectory)
# and from an installed tree (cmake --install, then find_package). Fails on
# the first way that does not configure, build or run.
#
# Usage: scripts/check-consumer.sh [build folder]
#   The build folder (default: build) is the configured top-level build that
#   is installed into a temporary prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  local how=$1
  shift
  echo "check-consumer: $how"
  cmake -S "$root/tests/consumer" -B "$work/$how" "$@" > "$work/$how.log" 2>&1 ||
    { cat "$work/$how.log"; exit 1; }
  cmake --build "$work/$how" -j "$jobs" >> "$work/$how.log" 2>&1 ||
    { cat "$work/$how.log"; exit 1; }
  "$work/$how/consumer"
  # The allocator settings' object file is in every link, shared or static.
  local symbols
  symbols=$(nm "$work/$how/consumer" $(find "$work/$how" -name 'libtavrel.so*' -type f) 2>/dev/null || true)
  if ! grep -q 'tavrel_allocator_settings' <<< "$symbols"; then
    echo "check-consumer: $how: the allocator settings were not linked in" >&2
    exit 1
  fi
}

# From the source tree, as a subdirectory of the consumer; once more with the
# library built as a shared one.
run add_subdirectory -DTAVREL_SOURCE_DIR="$root"
run add_subdirectory-shared -DTAVREL_SOURCE_DIR="$root" -DBUILD_SHARED_LIBS=ON

# From an installed tree.
cmake --install "$build" --prefix "$work/prefix" > /dev/null
if find "$work/prefix/include" -path '*/detail/*' | grep -q .; then
  echo "check-consumer: detail/ headers were installed" >&2
  exit 1
fi
run find_package -DCMAKE_PREFIX_PATH="$work/prefix"
