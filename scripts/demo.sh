#!/usr/bin/env bash
# Runs the built program on the example of examples/ in <build>/demo/: copies
# the executable, its parameter file and the polar image there, runs it,
# prints the export table and the path of the overlay, and converts the
# overlay to <build>/demo/overlay.png (twice the size, for viewing). Then
# writes the annotated view of the same analysis to <build>/demo/view.png
# (lobe_view, built beside the program). Last, makes a series of rotated and
# noisy copies of the example (scripts/make_series.py) in <build>/demo/series/,
# runs TavrelBatch over it and prints the first rows of its table.
#
# Usage: scripts/demo.sh [build folder] [--update-docs]
#   --update-docs  also copies the overlay PNG to docs/demo-overlay.png and the
#                  view, twice the size, to docs/demo-view.png (the README's pictures)
set -euo pipefail
build=build
update_docs=0
for arg in "$@"; do
  case "$arg" in
    --update-docs) update_docs=1 ;;
    *) build=$arg ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
case "$build" in
  /*) bin_dir=$build ;;
  *) bin_dir=$root/$build ;;
esac
demo="$bin_dir/demo"
mkdir -p "$demo"
cp "$bin_dir/bin/Tavrel" "$demo/Tavrel"
cp "$root/examples/TavrelPAR.xml" "$root/examples/polar.bmp" "$demo/"
rm -f "$demo/overlay.bmp" "$demo/overlay.png" "$demo/export.txt" "$demo/view.png"

status=0
(cd "$demo" && ./Tavrel) || status=$?
if [ "$status" -ne 0 ]; then
  echo "demo: Tavrel ended with exit code $status" >&2
  exit 1
fi

echo "Export table ($demo/export.txt):"
tr -d '\r' < "$demo/export.txt"
echo
echo "Overlay: $demo/overlay.bmp"

(cd "$demo" && "$bin_dir/bin/lobe_view" TavrelPAR.xml view.png)
echo "Annotated view: $demo/view.png"

# A picture at twice its size (nearest neighbour), as PNG, for viewing.
double_size() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
im.resize((im.width * 2, im.height * 2), Image.NEAREST).save(sys.argv[2], optimize=True)
PY
}

if [ -x /usr/bin/python3 ] && /usr/bin/python3 -c "import PIL" 2>/dev/null; then
  double_size "$demo/overlay.bmp" "$demo/overlay.png"
  echo "Overlay as PNG: $demo/overlay.png"
  if [ "$update_docs" -eq 1 ]; then
    mkdir -p "$root/docs"
    cp "$demo/overlay.png" "$root/docs/demo-overlay.png"
    double_size "$demo/view.png" "$root/docs/demo-view.png"
    echo "Copied to $root/docs/demo-overlay.png and $root/docs/demo-view.png"
  fi
fi

# The batch program over a series made from the example.
series="$demo/series"
rm -rf "$series" "$demo/series-overlays" "$demo/series.txt"
python3 "$root/scripts/make_series.py" "$series" 36
status=0
(cd "$demo" && "$bin_dir/bin/TavrelBatch" --fs1 0.5 --table series.txt --out series-overlays series) || status=$?
if [ "$status" -ne 0 ]; then
  echo "demo: TavrelBatch ended with exit status $status" >&2
  exit 1
fi
echo
echo "TavrelBatch table ($demo/series.txt), first rows:"
head -n 8 "$demo/series.txt" | tr -d '\r'
echo "... $(($(wc -l < "$demo/series.txt") - 1)) rows; overlays in $demo/series-overlays/"
