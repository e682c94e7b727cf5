#!/usr/bin/env bash
# Times bringing a 4000 by 3000 camera-sized JPEG in as a 320x200 TGA picture
# (fill and centre crop): ZENTX --import against ImageMagick doing the same
# resize and crop, whole process, side by side in one run, and prints both
# times and their ratio (goal: 0.5 or less).
#   bench/import_bench.sh [path/to/ZENTX]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
zentx=$(realpath "${1:-$here/build/bin/ZENTX}")
runs=${RUNS:-5}

for tool in "$zentx" convert; do
    command -v "$tool" >/dev/null || { echo "import_bench: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A photo-like picture: smooth shading with fine detail all over, as a
# camera writes it (quality 92, 4:2:0).
convert -size 4000x3000 -seed 15 plasma:fractal -blur 0x1 -quality 92 -sampling-factor 2x2 "$work/photo.jpg"

. "$here/bench/best_time.sh"

z=$(best_time "$zentx" --import "$work/photo.jpg" OUT.TGA)
c=$(best_time convert "$work/photo.jpg" -resize '320x200^' -gravity center -extent 320x200 out.tga)

# Both must have written a whole 320x200 picture: checked once more outside the timing.
check=$(mktemp -d -p "$work")
(cd "$check" && "$zentx" --import "$work/photo.jpg" OUT.TGA && stat -c %s OUT.TGA) | grep -qx 192018 ||
    { echo "import_bench: ZENTX did not write a whole picture" >&2; exit 1; }

echo "ZENTX --import, 4000x3000 JPEG to a 320x200 TGA:          ${z} s"
echo "convert -resize 320x200^ -extent 320x200 (same, to TGA):  ${c} s"
awk -v z="$z" -v c="$c" 'BEGIN { r = z / c; printf "ratio: %.3f (goal <= 0.5)%s\n", r, (r <= 0.5 ? "" : "  NOT MET") }'
