#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that a task needs, by group:
#
#   build   building the library and the programs (make demo)
#   test    the test suite: GoogleTest, real locales, the independent encoders
#           whose files the tests compare against (make test)
#   bench   the benchmarks and the peers they are measured against (make bench)
#   dev     sanitizer and fuzz builds, the format check (make sanitize, make fuzz)
#   docs    the API reference (make docs)
#   package the Debian package (make package, make consumer)
#
# Usage: scripts/install-deps.sh [group...]   (default: build)
# A group does not include another; the Makefile asks for every group a target
# needs. Idempotent: only missing packages are installed, and nothing at all is
# done when everything is present. Uses sudo when not run as root.
set -euo pipefail

packages_of() {
  case "$1" in
    build) echo g++ cmake make pkg-config libxml2-dev libtiff-dev libpng-dev libcairo2-dev libfontconfig-dev \
      fonts-liberation libcli11-dev python3 ;;
    test) echo libgtest-dev libgmock-dev locales-all python3 python3-dev python3-numpy python3-pil \
      python3-tifffile python3-pytest pybind11-dev python3-distributed python3-scipy python3-skimage ;;
    bench) echo libbenchmark-dev python3 python3-numpy python3-opencv python3-scipy python3-skimage ;;
    dev) echo clang libclang-rt-14-dev clang-format ;;
    docs) echo doxygen python3 ;;
    package) echo dpkg-dev ;;
    *) echo "install-deps: unknown group '$1' (build, test, bench, dev, docs, package)" >&2; exit 2 ;;
  esac
}

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(build)
wanted=()
for g in "${groups[@]}"; do
  list=$(packages_of "$g")
  # shellcheck disable=SC2206
  wanted+=($list)
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    case " ${missing[*]} " in *" $p "*) ;; *) missing+=("$p") ;; esac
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
