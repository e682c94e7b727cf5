#!/usr/bin/env bash
# The whole ZENTX run against the floor its encoder sets, side by side in one
# run: two 4000x3000 JPEG photos to a 1920x1080 MP4 of 100 frames (the first
# photo, 98 frames, the second) with a 16 by 16 matrix, against the ffmpeg
# program's libx264, at the preset and crf the MP4 writer uses, encoding the
# same 100 frames from raw 4:2:0 held in memory (ZENTX's own MP4 decoded once
# beforehand into /dev/shm). Then the same at 3840x2160 with 50 frames.
# For each size: both wall times and their ratio (goal: 1.25 or less), both
# processor times (user + sys) and their ratio, frames a second of the
# renderer alone (the colour renderer whose frames videos are converted
# from) and of the whole run, and both peak memories.
# The two are run by turns, RUNS times each (3 unless given); the best of
# each is kept, since other work on the machine only ever slows a run down.
#   bench/encoder_floor_bench.sh [build directory]
#   SIZES="1920x1080:100" bench/encoder_floor_bench.sh   (size:frames, each)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
zentx=$build/bin/ZENTX
runs=${RUNS:-3}
sizes=${SIZES:-1920x1080:100 3840x2160:50}

for tool in "$zentx" "$build/bin/anysize_bench" ffmpeg ffprobe /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "encoder_floor_bench: $tool not found" >&2; exit 1; }
done

# The encoder's own settings, as the MP4 writer sets them.
crf=$(sed -n 's/.*kDefaultH264Quality = \([0-9]*\);.*/\1/p' "$here/encode/video.h")
preset=$(sed -n 's/.*"preset", "\([a-z]*\)".*/\1/p' "$here/encode/video.cpp")
[ -n "$crf" ] && [ -n "$preset" ] || { echo "encoder_floor_bench: the MP4 writer's crf or preset not found" >&2; exit 1; }
fps=25
gop=$((fps * 2))  # the writer's keyframe interval: two seconds

work=$(mktemp -d)
shm=$(mktemp -d -p /dev/shm)
trap 'rm -rf "$work" "$shm"' EXIT
. "$here/bench/fullsize_inputs.sh"
fullsize_inputs "$work"

# One timed run in a fresh directory below $work: "wall user sys peak-KB"
# appended to the file $1, the command's output thrown away.
timed() {
    local log=$1 dir
    shift
    dir=$(mktemp -d -p "$work")
    (cd "$dir" && /usr/bin/time -a -o "$log" -f "%e %U %S %M" "$@" >/dev/null)
    rm -rf "$dir"
}
# The best of a log: least wall, least processor time, least peak memory.
best() { awk 'NR == 1 || $1 < w { w = $1 } NR == 1 || $2 + $3 < c { c = $2 + $3 } NR == 1 || $4 < m { m = $4 } END { printf "%.2f %.2f %d", w, c, m }' "$1"; }

for entry in $sizes; do
    size=${entry%:*}
    frames=${entry#*:}
    between=$((frames - 2))
    width=${size%x*}
    height=${size#*x}
    zentx_cmd=("$zentx" --render --quiet --size "$size" --matrix "$work/BENCH.MTX" --total "$between" --start 1
        --end "$between" --format mp4 "$work/first.jpg" "$work/second.jpg")
    ffmpeg_cmd=(ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s "$size" -r "$fps" -i "$shm/frames.yuv"
        -c:v libx264 -preset "$preset" -crf "$crf" -g "$gop" out.mp4)

    # The floor's frames: ZENTX's own, decoded once.
    (cd "$work" && "${zentx_cmd[@]}")
    got=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$work/MORPH.MP4")
    [ "$got" = "$frames" ] || { echo "encoder_floor_bench: ZENTX wrote $got frames, not $frames" >&2; exit 1; }
    ffmpeg -v error -y -i "$work/MORPH.MP4" -f rawvideo -pix_fmt yuv420p "$shm/frames.yuv"
    rm -f "$work/MORPH.MP4"

    rm -f "$work/zentx.log" "$work/floor.log"
    for _ in $(seq "$runs"); do
        timed "$work/zentx.log" "${zentx_cmd[@]}"
        timed "$work/floor.log" "${ffmpeg_cmd[@]}"
    done
    read -r zw zc zm <<<"$(best "$work/zentx.log")"
    read -r fw fc fm <<<"$(best "$work/floor.log")"
    rm -f "$shm/frames.yuv"
    # The renderer whose frames videos are converted from.
    render=$("$build/bin/anysize_bench" "$((between < 40 ? between : 40))" "$width" "$height")
    # And the one that renders straight in 4:2:0, beside it.
    render_yuv=$("$build/bin/anysize_bench" "$((between < 40 ? between : 40))" "$width" "$height" yuv)

    echo "$size, $frames frames, 16x16, best of $runs ($(nproc) processors; libx264 -preset $preset -crf $crf -g $gop):"
    echo "  ZENTX --render --format mp4, whole process:  ${zw} s wall, ${zc} s processor, peak ${zm} KB"
    echo "  ffmpeg libx264 from raw 4:2:0 in /dev/shm:   ${fw} s wall, ${fc} s processor, peak ${fm} KB"
    awk -v z="$zw" -v f="$fw" -v zc="$zc" -v fc="$fc" 'BEGIN {
        r = z / f
        printf "  wall ratio: %.2f (goal <= 1.25)%s; processor time ratio: %.2f\n", r, (r <= 1.25 ? "" : "  NOT MET"), zc / fc
    }'
    awk -v n="$frames" -v z="$zw" -v f="$fw" -v r="$render" -v y="$render_yuv" 'BEGIN {
        printf "  frames a second: renderer alone %s (straight in 4:2:0: %s), whole pipeline %.2f, encoder floor %.2f\n", r, y, n / z, n / f
    }'
done
