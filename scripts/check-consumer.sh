#!/usr/bin/env bash
# Builds and runs the small consumer project of tests/consumer/ against Tavrel
# the ways a user's project takes it: from the source tree (add_subdirectory)
# and from an installed tree (cmake --install, then find_package, and plain
# compiler calls with pkg-config); then imports the installed Python module.
# Fails on the first way that does not configure, build or run.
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

# From an installed tree with pkg-config only: the same two files, the
# plug-in a shared library, the shadowing headers first on the include path.
echo "check-consumer: pkg-config"
pc_dir=$(dirname "$(find "$work/prefix" -name tavrel.pc | head -n 1)")
cflags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags tavrel)
libs=$(PKG_CONFIG_PATH=$pc_dir pkg-config --libs tavrel)
cxx=${CXX:-c++}
mkdir -p "$work/pkg-config"
# shellcheck disable=SC2086
{
  $cxx -I"$root/tests/consumer/shadow" $cflags -fPIC -shared "$root/tests/consumer/plugin.cpp" \
    -o "$work/pkg-config/libconsumer_plugin.so" $libs &&
    $cxx -I"$root/tests/consumer/shadow" $cflags "$root/tests/consumer/main.cpp" -o "$work/pkg-config/consumer" \
      -L"$work/pkg-config" -lconsumer_plugin -Wl,-rpath,"$work/pkg-config" $libs
} > "$work/pkg-config.log" 2>&1 || { cat "$work/pkg-config.log"; exit 1; }
"$work/pkg-config/consumer"

# The Python module, when it was built: imported from the installed site
# folder by the interpreter it was built for.
module=$(find "$work/prefix" -name 'tavrel*.so' | head -n 1)
if [ -n "$module" ]; then
  echo "check-consumer: python"
  python=$(sed -n 's/^Python3_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt")
  [ -f "$(dirname "$module")/tavrel.pyi" ] || { echo "check-consumer: tavrel.pyi was not installed" >&2; exit 1; }
  PYTHONPATH=$(dirname "$module") "${python:-python3}" -c \
    "import tavrel, tavrel.batch; assert tavrel.__file__.startswith('$work/prefix');
assert tavrel.batch.__file__.startswith('$work/prefix'); help(tavrel.LabelCC)" |
    grep -q "Labels the 8-connected components" || { echo "check-consumer: the installed module fails" >&2; exit 1; }
fi
