#!/usr/bin/env bash
# The full-size animated GIF beside ffmpeg's two-pass palette GIF
# (palettegen, then paletteuse with its defaults) of the same frames: a run
# of the samples with their matrix at 640x360, 240 frames, rendered as PNG
# frames for ffmpeg. Each GIF's size and its SSIM (ffmpeg's ssim filter,
# the mean of its frames) against those PNG frames, ours dithered (the
# default) and with --dither none, as ratios to ffmpeg's. Ours holds the two
# pictures besides: its frames 1 to 240 are compared, its size counts all.
#   bench/agif_bench.sh [build directory]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
zentx=$build/bin/ZENTX
command -v ffmpeg >/dev/null || { echo "agif_bench: ffmpeg is not installed (Debian package ffmpeg)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/samples/FIRST.TGA "$here"/samples/SECOND.TGA "$here"/samples/FACES.MTX "$work"/
cd "$work"

frames=240
size=640x360
render() { "$zentx" --render --quiet --size $size --matrix FACES.MTX --total $frames "$@" FIRST.TGA SECOND.TGA; }

# ssim GIF FIRST: the mean SSIM of frames FIRST to FIRST + frames - 1 of GIF.
# The null output's complaints about its timestamps are left unsaid: the
# frames are counted instead.
ssim() {
    ffmpeg -v error -i "$1" -i f%04d.PNG -lavfi \
        "[0:v]trim=start_frame=$2:end_frame=$(($2 + frames)),setpts=N/(25*TB)[a];[1:v]setpts=N/(25*TB)[b];[a][b]ssim=stats_file=-" \
        -f null - 2>/dev/null |
        awk -v want=$frames '{ for (i = 1; i <= NF; i++) if ($i ~ /^All:/) { split($i, v, ":"); s += v[2]; n++ } }
            END { if (n != want) { print "agif_bench: " n " frames compared, not " want > "/dev/stderr"; exit 1 }
                  printf "%.4f", s / n }'
}

render --format png --output f
ffmpeg -v error -framerate 25 -i f%04d.PNG -vf palettegen pal.png
ffmpeg -v error -framerate 25 -i f%04d.PNG -i pal.png -lavfi paletteuse ffmpeg.gif
render --format agif --output diffusion.gif
render --format agif --dither none --output none.gif

peer_size=$(stat -c %s ffmpeg.gif)
peer_ssim=$(ssim ffmpeg.gif 0)
echo "Animated GIF at $size, samples with FACES.MTX, $frames frames (ours $((frames + 2)) with the two pictures):"
printf "  ffmpeg palettegen + paletteuse: %d bytes, SSIM %s\n" "$peer_size" "$peer_ssim"
for dither in diffusion none; do
    s=$(stat -c %s $dither.gif)
    q=$(ssim $dither.gif 1)
    awk -v d=$dither -v s="$s" -v q="$q" -v ps="$peer_size" -v pq="$peer_ssim" 'BEGIN {
        printf "  ZENTX --dither %-9s   %d bytes, SSIM %s: %.3fx ffmpeg'"'"'s size, SSIM %.3fx ffmpeg'"'"'s\n", d, s, q, s / ps, q / pq
    }'
done
