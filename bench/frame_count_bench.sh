#!/usr/bin/env bash
# What a new frame costs as a run's frames grow: the wall time of 1,000 and
# of 3,000 full-size 16x16 PNG frames, each run writing into an empty
# folder, side by side in one run. Each frame is a new name in a folder
# that grows with every frame; three times the frames should cost about
# three times as much. Prints both times and their ratio (goal: 4 or less).
#   bench/frame_count_bench.sh [path/to/ZENTX]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
zentx=$(realpath "${1:-$here/build/bin/ZENTX}")
runs=${RUNS:-5}

command -v "$zentx" >/dev/null || { echo "frame_count_bench: $zentx not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/samples/FIRST.TGA "$here"/samples/SECOND.TGA "$work"/

. "$here/bench/best_time.sh"

frames() {
    "$zentx" --render --quiet --size 16x16 --format png --total "$1" "$work/FIRST.TGA" "$work/SECOND.TGA"
}
export -f frames
export zentx work

one=$(best_time bash -c 'frames 1000')
three=$(best_time bash -c 'frames 3000')

echo "ZENTX --render --size 16x16 --format png, 1,000 frames: ${one} s"
echo "ZENTX --render --size 16x16 --format png, 3,000 frames: ${three} s"
awk -v a="$one" -v b="$three" 'BEGIN { r = b / a; printf "time ratio: %.2f (goal <= 4)%s\n", r, (r <= 4 ? "" : "  NOT MET") }'
