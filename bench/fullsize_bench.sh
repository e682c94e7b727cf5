#!/usr/bin/env bash
# Two 4000x3000 JPEG photos to a 1920x1080 MP4 of 100 frames (the first
# photo, 98 frames, the second) with a 16 by 16 matrix, whole process,
# against ImageMagick's -morph 98 of the same photos fitted to 1920x1080 (a
# dissolve only, no warp) written as PNG frames and then encoded by the
# ffmpeg program, side by side in one run. Prints both times and their
# ratio (goal: 0.2 or less), both peak memories (goal: ZENTX's at most
# ImageMagick's), and frames a second of the renderer alone and of the
# whole pipeline.
#   bench/fullsize_bench.sh [build directory]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
zentx=$build/bin/ZENTX
runs=${RUNS:-1}

for tool in "$zentx" "$build/bin/anysize_bench" convert ffmpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "fullsize_bench: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$here/bench/fullsize_inputs.sh"
fullsize_inputs "$work"

# Debian's ImageMagick policy caps its pixel cache below the 100 frames at
# 1920x1080 that -morph 98 holds: this peer gets room enough to finish.
cat > "$work/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="disk" value="16GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
</policymap>
POLICY
export MAGICK_CONFIGURE_PATH=$work

. "$here/bench/best_time.sh"

zentx_run() {
    "$zentx" --render --quiet --size 1920x1080 --matrix "$work/BENCH.MTX" --format mp4 "$work/first.jpg" "$work/second.jpg"
}
magick_run() {
    convert "$work/first.jpg" "$work/second.jpg" -resize '1920x1080^' -gravity center -extent 1920x1080 \
        -morph 98 frame%03d.png &&
        ffmpeg -v error -framerate 25 -i frame%03d.png -c:v libx264 -pix_fmt yuv420p out.mp4
}
export -f zentx_run magick_run
export zentx work

z=$(best_time bash -c zentx_run)
m=$(best_time bash -c magick_run)

# Peak memory of each, once more outside the timing; and the frame count.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
check=$(mktemp -d -p "$work")
cd "$check"
zm=$(peak bash -c zentx_run)
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 MORPH.MP4)
[ "$frames" = 100 ] || { echo "fullsize_bench: ZENTX wrote $frames frames, not 100" >&2; exit 1; }
# ImageMagick's convert is the peak of its pipeline.
mm=$(/usr/bin/time -f %M convert "$work/first.jpg" "$work/second.jpg" -resize '1920x1080^' -gravity center \
    -extent 1920x1080 -morph 98 frame%03d.png 2>&1 >/dev/null | tail -1)
cd "$work"
# The renderer whose frames videos are converted from.
render=$("$build/bin/anysize_bench" 40 1920 1080)

echo "ZENTX --render --size 1920x1080 --format mp4, 100 frames, 16x16: ${z} s, peak ${zm} KB ($(nproc) processors)"
echo "convert -morph 98 to PNG frames, then ffmpeg to MP4:          ${m} s, peak ${mm} KB"
awk -v z="$z" -v m="$m" 'BEGIN { r = z / m; printf "time ratio: %.3f (goal <= 0.2)%s\n", r, (r <= 0.2 ? "" : "  NOT MET") }'
awk -v z="$zm" -v m="$mm" 'BEGIN { r = z / m; printf "memory ratio: %.3f (goal <= 1)%s\n", r, (r <= 1 ? "" : "  NOT MET") }'
echo "frames a second: renderer alone ${render}, whole pipeline $(awk -v z="$z" 'BEGIN { printf "%.2f", 100 / z }')"
