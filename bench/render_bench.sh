#!/usr/bin/env bash
# Times a whole-process batch render (25 frames, 32 by 32 matrix, Morph, TGA)
# against ImageMagick's plain dissolve of the same two pictures into 25
# pictures, in one run, and prints both times and their ratio (goal: 0.2 or
# less): the median over $RUNS pairs of runs, each pair back to back, so
# that a machine busy with other work slows both sides of a pair alike.
# Then the same render as one animated GIF (the two pictures and 25 frames
# between them) against ImageMagick's dissolve into an animated GIF of as
# many frames (goal: 0.1 or less).
#   bench/render_bench.sh [path/to/ZENTX] [first.tga second.tga]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
zentx=$(realpath "${1:-$here/build/bin/ZENTX}")
first=$(realpath "${2:-$here/samples/FIRST.TGA}")
second=$(realpath "${3:-$here/samples/SECOND.TGA}")
runs=${RUNS:-5}
pairs=${PAIRS:-15}

for tool in "$zentx" convert identify; do
    command -v "$tool" >/dev/null || { echo "render_bench: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A 32 by 32 matrix pair in the matrix-file text form: a regular grid whose
# inner points are pushed a little, differently over each picture, so that
# every line of both pictures is really warped.
awk 'BEGIN {
    printf "1 25 25 32 32"
    for (m = 1; m <= 2; m++)
        for (j = 1; j <= 32; j++)
            for (i = 1; i <= 32; i++) {
                x = int((i - 1) * 319 / 31); y = int((j - 1) * 199 / 31)
                if (i > 1 && i < 32) x += (i * 7 + j * 3 * m) % 5 - 2
                if (j > 1 && j < 32) y += (i * 3 * m + j * 5) % 5 - 2
                printf " %d %d", x + 320 * (m - 1), y
            }
}' > "$work/BENCH.MTX"

. "$here/bench/best_time.sh"

read -r z c ratio < <(runs=$pairs paired_time \
    "$zentx --render --quiet --matrix $work/BENCH.MTX --mode morph --format tga $first $second" \
    "convert $first $second -morph 23 out%03d.tga")
z1=$(best_time "$zentx" --render --quiet --jobs 1 --matrix "$work/BENCH.MTX" --mode morph --format tga "$first" "$second")
s=$(best_time "$zentx" --help)
za=$(best_time "$zentx" --render --quiet --matrix "$work/BENCH.MTX" --mode morph --format agif "$first" "$second")
ca=$(best_time convert "$first" "$second" -morph 25 -delay 6 -loop 0 out.gif)

# Both must have written 25 pictures: check once more outside the timing.
check=$(mktemp -d -p "$work")
(cd "$check" && "$zentx" --render --quiet --matrix "$work/BENCH.MTX" "$first" "$second" && ls MORPH*.TGA | wc -l) |
    grep -qx 25 || { echo "render_bench: ZENTX did not write 25 frames" >&2; exit 1; }
(cd "$check" && "$zentx" --render --quiet --matrix "$work/BENCH.MTX" --format agif "$first" "$second" &&
    identify MORPH.GIF | wc -l) |
    grep -qx 27 || { echo "render_bench: ZENTX did not write a GIF of 27 frames" >&2; exit 1; }

echo "Medians of $pairs pairs:"
echo "ZENTX --render, 25 frames, 32x32, Morph, TGA: ${z} s ($(nproc) processors)"
echo "convert -morph 23 (25 pictures):               ${c} s"
awk -v r="$ratio" 'BEGIN { printf "ratio: %.3f (goal <= 0.2)%s\n", r, (r <= 0.2 ? "" : "  NOT MET") }'
echo "Best of $runs:"
echo "ZENTX --render with --jobs 1:                  ${z1} s"
echo "ZENTX --help (its start-up alone):             ${s} s"
echo "ZENTX --render --format agif, 27 frames:       ${za} s"
echo "convert -morph 25 to an animated GIF (27):     ${ca} s"
awk -v z="$za" -v c="$ca" 'BEGIN { r = z / c; printf "ratio: %.3f (goal <= 0.1)%s\n", r, (r <= 0.1 ? "" : "  NOT MET") }'
