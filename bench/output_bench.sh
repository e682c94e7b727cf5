#!/usr/bin/env bash
# A 255-frame run of the samples with their matrix, whole process, once for
# each output, and the share of the FLI run spent beyond rendering (the
# histogram, the palette work and the encoders); then the encoders' own
# function-level timings.
#   bench/output_bench.sh [build directory]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
zentx=$build/bin/ZENTX
runs=${RUNS:-3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/samples/FIRST.TGA "$here"/samples/SECOND.TGA "$here"/samples/FACES.MTX "$work"/

. "$here/bench/best_time.sh"

render() { "$zentx" --render --quiet --matrix "$work/FACES.MTX" --total 255 --end 255 --format "$1" "$work/FIRST.TGA" "$work/SECOND.TGA"; }
tga=$(best_time render tga)
fli=$(best_time render fli)
gif=$(best_time render gif)
echo "255 frames, samples with FACES.MTX, whole process:"
echo "  TGA frames: ${tga} s"
echo "  MORPH.FLI:  ${fli} s"
echo "  GIF frames: ${gif} s"
awk -v t="$tga" -v f="$fli" -v g="$gif" 'BEGIN {
    printf "  share of the FLI run beyond rendering (histogram, palette, FLI encoders): %.0f%%\n", 100 * (f - t) / f
    printf "  share of the GIF run beyond rendering (histograms, palettes, GIF encoder):  %.0f%%\n", 100 * (g - t) / g
}'
echo
"$build"/bin/encode_bench "$work/FIRST.TGA" "$work/SECOND.TGA" 255
