#!/usr/bin/env bash
# Counts how often the programs wake up while they wait for the user, in
# windows on a virtual X server: the player's interactive screen, the player
# in a message box, and the editor on the sample pictures. A wake-up is a
# voluntary context switch of any of the program's threads; they are counted
# over 10 seconds and printed as wake-ups a second (goal: 20 at most). Given
# a second directory of programs (an older build), the same is measured for
# them in the same run and the ratios are printed.
#   bench/idle_bench.sh [BIN_DIR [OTHER_BIN_DIR]]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$here/build/bin}")
other=${2:+$(realpath "$2")}
seconds=${SECONDS_COUNTED:-10}

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "idle_bench: $tool not found" >&2; exit 1; }
done

if [ -z "${DISPLAY:-}" ] || [ -z "${IDLE_BENCH_INNER:-}" ]; then
    IDLE_BENCH_INNER=1 exec bash "$here/tests/with_xvfb.sh" bash "$0" "$bin" ${other:+"$other"}
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/samples/FIRST.TGA" "$here/samples/SECOND.TGA" "$work/"

# Voluntary context switches of all the threads of a process.
switches() {
    local total=0 n
    for f in /proc/"$1"/task/*/status; do
        n=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$f" 2>/dev/null || echo 0)
        total=$((total + ${n:-0}))
    done
    echo "$total"
}

# Wake-ups a second of a program waiting in its window: WINDOW_NAME PROGRAM ARGS...
measure() {
    local name=$1
    shift
    (cd "$work" && exec "$@" >/dev/null 2>&1) &
    local pid=$! wid=""
    for _ in $(seq 1 200); do
        wid=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    if [ -z "$wid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "idle_bench: no window $name" >&2
        exit 1
    fi
    sleep 2  # drawn and settled
    local a b
    a=$(switches "$pid")
    sleep "$seconds"
    b=$(switches "$pid")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v a="$a" -v b="$b" -v s="$seconds" 'BEGIN { printf "%.1f", (b - a) / s }'
}

row() {
    local label=$1 name=$2 program=$3
    shift 3
    local now old
    now=$(measure "$name" "$bin/$program" "$@")
    if [ -n "$other" ]; then
        old=$(measure "$name" "$other/$program" "$@")
        awk -v l="$label" -v n="$now" -v o="$old" 'BEGIN {
            printf "%-36s %7.1f /s   other build %7.1f /s   ratio %.3f%s\n", l, n, o, (o > 0 ? n / o : 0),
                   (n <= 20 ? "" : "  GOAL NOT MET") }'
    else
        awk -v l="$label" -v n="$now" 'BEGIN { printf "%-36s %7.1f /s%s\n", l, n, (n <= 20 ? "" : "  GOAL NOT MET") }'
    fi
}

echo "wake-ups a second while waiting, counted over $seconds s (goal <= 20)"
row "player, interactive screen" '^player$' player
row "player, message box" '^player' player MISSING.FLI
row "editor (ZENTX FIRST.TGA SECOND.TGA)" '^ZENTX' ZENTX FIRST.TGA SECOND.TGA
