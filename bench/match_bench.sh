#!/usr/bin/env bash
# Finding the second matrix between two 12-megapixel JPEG photos (4000x3000):
# the coffee photo of Debian's python3-skimage scaled up, and its twin bent
# by the tests' known field. The whole process (both photos read at the
# working size, the match of a 16 by 10 grid): its time (goal: at most 2 s)
# and peak memory, with the error of the found matrix against the known
# field (editor pixels, mean and 90th percentile) printed beside them.
#   bench/match_bench.sh [build directory]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
runs=${RUNS:-5}
bench=$build/bin/match_bench

for tool in "$bench" "$build/bin/ZENTX" ffmpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "match_bench: $tool not found" >&2; exit 1; }
done
[ -f "$build/bin/zentix_match.so" ] || { echo "match_bench: matching is not built in $build" >&2; exit 1; }

photos=$build/test-photos
bash "$here/tests/support/debian_photos.sh" "$photos"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bench" bend "$photos/coffee.png" 4000 3000 "$work/first.ppm" "$work/second.ppm"
for p in first second; do
    ffmpeg -v error -y -i "$work/$p.ppm" -q:v 2 "$work/$p.jpg"
    rm "$work/$p.ppm"
done

best=
for run in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$build/bin/ZENTX" --match --quiet --grid 16x10 \
        --output "$work/FOUND.MTX" "$work/first.jpg" "$work/second.jpg"
    "$bench" error "$work/first.jpg" "$work/FOUND.MTX" >"$work/said"
    read -r seconds kb <"$work/time"
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
        best=$seconds
        memory=$kb
        said=$(cat "$work/said")
    fi
done
echo "match of two 4000x3000 JPEGs (best of $runs): $best s whole process (goal: at most 2 s), peak memory $((memory / 1024)) MiB"
echo "  $said"
