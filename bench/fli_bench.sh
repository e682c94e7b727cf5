#!/usr/bin/env bash
# Times `player --check` against ffmpeg decoding the same FLI animation to
# nothing, in one run, on two files: a 255-frame morph rendered by the editor
# and a hand-made one whose frames use every chunk type. Prints the best
# whole-process wall time of $RUNS runs and the peak memory of each
# (/usr/bin/time %M), and their ratios (goals: time 0.5 or less, memory 1
# or less).
#   bench/fli_bench.sh [build directory]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
player=$build/bin/player
zentx=$build/bin/ZENTX
runs=${RUNS:-5}

for tool in "$player" "$zentx" ffmpeg /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "fli_bench: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$here/samples/FIRST.TGA" "$here/samples/SECOND.TGA" "$here/samples/FACES.MTX" "$work/"
(cd "$work" && "$zentx" --render --quiet --matrix FACES.MTX --total 255 --format fli FIRST.TGA SECOND.TGA)
mv "$work/MORPH.FLI" "$work/EDITOR.FLI"
python3 "$here/bench/make_fli.py" "$work/CHUNKS.FLI" 256

. "$here/bench/best_time.sh"

# ffmpeg names the two chunk types it does not know on standard error, once a frame.
ffmpeg_decode() { ffmpeg -v error -i "$1" -f null - 2>/dev/null; }
peak_kb() { /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -n 1; }

for file in EDITOR CHUNKS; do
    fli=$work/$file.FLI
    # Both must read the whole file: checked once outside the timing.
    "$player" --check "$fli" | grep -q ': ok$' || { echo "fli_bench: player --check refused $file.FLI" >&2; exit 1; }
    ffmpeg -v error -i "$fli" -f null - 2>/dev/null || { echo "fli_bench: ffmpeg refused $file.FLI" >&2; exit 1; }

    p=$(best_time "$player" --check "$fli")
    f=$(best_time ffmpeg_decode "$fli")
    pm=$(peak_kb "$player" --check "$fli")
    fm=$(peak_kb ffmpeg -v quiet -i "$fli" -f null -)
    echo "$file.FLI ($(("$(stat -c %s "$fli")" / 1024)) KB, $("$player" --check "$fli" | sed 's/^.*: \([0-9]* frames\).*/\1/')):"
    echo "  player --check:          ${p} s, ${pm} KB"
    echo "  ffmpeg -f null:          ${f} s, ${fm} KB"
    awk -v p="$p" -v f="$f" -v pm="$pm" -v fm="$fm" 'BEGIN {
        t = p / f; m = pm / fm
        printf "  ratio: time %.3f (goal <= 0.5)%s, memory %.3f (goal <= 1)%s\n", t, (t <= 0.5 ? "" : "  NOT MET"), m, (m <= 1 ? "" : "  NOT MET")
    }'
done
