#!/usr/bin/env bash
# GIF output of a 255-frame run of the samples with their matrix, whole
# process: the cost of a GIF frame (the GIF run less the TGA run of the same
# frames) and the size of the animated GIF against gifsicle -O3 of the same
# animation, which keeps every pixel. Given a second build directory, the
# same figures for it, measured side by side in the same run.
#   bench/gif_bench.sh [build directory [build directory to compare with]]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
builds=("$(realpath "${1:-$here/build}")")
[ $# -ge 2 ] && builds+=("$(realpath "$2")")
runs=${RUNS:-3}
command -v gifsicle >/dev/null || { echo "gif_bench: gifsicle is not installed (Debian package gifsicle)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/samples/FIRST.TGA "$here"/samples/SECOND.TGA "$here"/samples/FACES.MTX "$work"/

. "$here/bench/best_time.sh"

frames=255
render() {
    "$1" --render --quiet --matrix "$work/FACES.MTX" --total $frames --end $frames --format "$2" \
        "$work/FIRST.TGA" "$work/SECOND.TGA"
}
echo "$frames frames, samples with FACES.MTX, whole process, best of $runs:"
for build in "${builds[@]}"; do
    zentx=$build/bin/ZENTX
    tga=$(best_time render "$zentx" tga)
    gif=$(best_time render "$zentx" gif)
    out=$work/agif
    rm -rf "$out" && mkdir "$out"
    (cd "$out" && render "$zentx" agif && gifsicle -O3 MORPH.GIF -o O3.GIF)
    size=$(stat -c %s "$out/MORPH.GIF")
    o3=$(stat -c %s "$out/O3.GIF")
    echo "$build:"
    awk -v t="$tga" -v g="$gif" -v n=$frames -v s="$size" -v o="$o3" 'BEGIN {
        printf "  TGA frames %.4f s, GIF frames %.4f s: %.3f ms a GIF frame, %.3f ms of it beyond rendering\n",
               t, g, 1000 * g / n, 1000 * (g - t) / n
        printf "  MORPH.GIF %d bytes, gifsicle -O3 of it %d bytes: %.3fx\n", s, o, s / o
    }'
done
