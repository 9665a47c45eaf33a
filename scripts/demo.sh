#!/usr/bin/env bash
# Runs the built program on the example of examples/ in build/demo/.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$root/$build/demo"
mkdir -p "$demo"
cp "$root/$build/bin/Tavrel" "$demo/Tavrel"
echo "demo: the analysis stage is not built yet; the program only reads its parameters."
cd "$demo" && ./Tavrel
echo "demo: exit code $?"
