#!/usr/bin/env bash
# What a render run costs beyond its work, side by side in one run:
#  - CPU of a 255-frame TGA render (one worker, the samples and FACES.MTX)
#    against a minimal program doing the same pixel and file work
#    (bench/minimal_morph.cpp: two resampling passes per picture, the
#    dissolve, a write-then-rename per frame); goal 1.2x or less;
#  - the same run in a folder holding 20,000 unrelated files against an
#    empty folder; goal 1.1x or less;
#  - CPU of a 255-frame FLI and animated GIF run, and of the program's
#    start-up alone (ZENTX --help: loading it and its libraries), for the
#    record.
#   bench/run_cost_bench.sh [path/to/ZENTX]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
zentx=$(realpath "${1:-$here/build/bin/ZENTX}")
runs=${RUNS:-5}
cxx=${CXX:-c++}

for tool in "$zentx" "$cxx"; do
    command -v "$tool" >/dev/null || { echo "run_cost_bench: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/samples/FIRST.TGA "$here"/samples/SECOND.TGA "$here"/samples/FACES.MTX "$work"/
"$cxx" -std=c++20 -O2 -o "$work/minimal_morph" "$here/bench/minimal_morph.cpp"

# best_cpu DIR COMMAND: the least user + system time of $runs runs of
# COMMAND (words without spaces in them) in DIR, emptied of MORPH* between
# runs, in seconds, as the shell's `times` counts its children (to the
# millisecond).
best_cpu() {
    local dir=$1 best="" t
    for _ in $(seq "$runs"); do
        # shellcheck disable=SC2086
        # `times` in the subshell itself: its second line is what the command took.
        t=$(cd "$dir" && $2 >/dev/null && times)
        t=$(echo "$t" | tail -1 |
            awk '{ n = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); n += p[1] * 60 + p[2] } printf "%d", n * 1000 }')
        find "$dir" -maxdepth 1 -name 'MORPH*' -delete
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    awk -v ms="$best" 'BEGIN { printf "%.3f", ms / 1000 }'
}

render() {
    echo "$zentx" --render --quiet --jobs 1 --matrix "$work/FACES.MTX" --total 255 --end 255 --format "$1" \
        "$work/FIRST.TGA" "$work/SECOND.TGA"
}
peer="$work/minimal_morph $work/FACES.MTX $work/FIRST.TGA $work/SECOND.TGA 255"

mkdir "$work/empty" "$work/crowded"
(cd "$work/crowded" && seq -f 'unrelated%05g.dat' 20000 | xargs touch)

# Interleaved, so that a slower moment of the machine falls on both.
z="" m="" c=""
for _ in 1 2; do
    z=$(best_cpu "$work/empty" "$(render tga)")
    m=$(best_cpu "$work/empty" "$peer")
    c=$(best_cpu "$work/crowded" "$(render tga)")
done
fli=$(best_cpu "$work/empty" "$(render fli)")
startup=$(best_cpu "$work/empty" "$zentx --help")
agif=$(best_cpu "$work/empty" "$(render agif)")

[ "$(ls "$work/crowded" | wc -l)" -eq 20000 ] || { echo "run_cost_bench: the crowded folder changed" >&2; exit 1; }

echo "255 frames, samples with FACES.MTX, one worker, CPU (user + system), best of $runs:"
echo "  ZENTX --render, TGA, empty folder:         ${z} s"
echo "  minimal same-work program:                 ${m} s"
awk -v z="$z" -v m="$m" 'BEGIN { r = z / m; printf "  ratio: %.2f (goal <= 1.2)%s\n", r, (r <= 1.2 ? "" : "  NOT MET") }'
echo "  ZENTX --render, TGA, 20,000 other files:   ${c} s"
awk -v z="$z" -v c="$c" 'BEGIN { r = c / z; printf "  ratio to the empty folder: %.2f (goal <= 1.1)%s\n", r, (r <= 1.1 ? "" : "  NOT MET") }'
echo "  ZENTX --render, FLI:                       ${fli} s"
echo "  ZENTX --render, animated GIF:              ${agif} s"
echo "  ZENTX --help (start-up alone):             ${startup} s"
awk -v z="$z" -v m="$m" -v s="$startup" 'BEGIN { printf "  TGA render without the start-up, to the minimal program: %.2f\n", (z - s) / m }'
