#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building, testing,
# benchmarking and fuzzing Tavrel need. Idempotent: only missing packages are
# installed, and nothing at all is done when everything is present.
set -euo pipefail

packages=(
  # build
  g++ cmake make pkg-config
  libxml2-dev libtiff-dev libpng-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev locales-all
  # sanitizer and fuzz builds
  clang libclang-rt-14-dev
  # independent encoders and peers for the benchmarks
  python3 python3-numpy python3-pil python3-opencv python3-scipy python3-skimage imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
