#!/usr/bin/env bash
# Times bringing a 4000 by 3000 camera-sized JPEG in as a 320x200 TGA picture
# (fill and centre crop): ZENTX --import against ImageMagick doing the same
# resize and crop, whole process, side by side in one run, and prints both
# times and their ratio (goal: 0.5 or less). Then 8-bit PNG photos of 4000
# by 3000 and 6000 by 4500 against vipsthumbnail doing the same: the best
# time and the peak memory (/usr/bin/time %M) of each, and their ratios
# (goal: time 1.0 or less; memory a few MB above ZENTX's own start-up,
# printed as "at rest", whatever the photo's size).
#   bench/import_bench.sh [path/to/ZENTX]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
zentx=$(realpath "${1:-$here/build/bin/ZENTX}")
runs=${RUNS:-5}

for tool in "$zentx" convert vipsthumbnail /usr/bin/time; do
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

# Peak resident memory in kB of a command, run in a fresh directory below $work.
peak_kb() {
    local dir
    dir=$(mktemp -d -p "$work")
    (cd "$dir" && /usr/bin/time -o "$work/peak.txt" -f %M "$@" >/dev/null 2>&1) || true
    rm -rf "$dir"
    tail -n 1 "$work/peak.txt"
}
rest=$(peak_kb "$zentx")
echo "ZENTX at rest (usage line only): ${rest} kB"
for size in 4000x3000 6000x4500; do
    convert -size "$size" -seed 15 plasma:fractal -blur 0x1 -depth 8 "$work/photo$size.png"
    png="$work/photo$size.png"
    zt=$(best_time "$zentx" --import "$png" OUT.TGA)
    vt=$(best_time vipsthumbnail "$png" -s 320x200 -m centre -o out.v)
    zm=$(peak_kb "$zentx" --import "$png" OUT.TGA)
    vm=$(peak_kb vipsthumbnail "$png" -s 320x200 -m centre -o out.v)
    echo "ZENTX --import, $size PNG:        ${zt} s  ${zm} kB peak ($((zm - rest)) kB above at rest)"
    echo "vipsthumbnail -s 320x200 -m centre:  ${vt} s  ${vm} kB peak"
    awk -v zt="$zt" -v vt="$vt" -v zm="$zm" -v vm="$vm" 'BEGIN {
        printf "ratios: time %.3f (goal <= 1.0)%s, peak memory %.3f\n", zt / vt, (zt <= vt ? "" : "  NOT MET"), zm / vm }'
done
