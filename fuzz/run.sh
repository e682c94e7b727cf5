#!/usr/bin/env bash
# Runs the harnesses from BUILD_DIR/bin (the readers' and the two
# interfaces') for SECONDS each, two at a time (or PARALLEL), each from its
# seeds (fuzz/corpus and the samples) and a working corpus of its own in
# BUILD_DIR/fuzz-corpus. Prints executions, executions per second, edges
# reached and findings per harness; a finding (an input that crashed,
# leaked, broke a check or timed out) is kept in BUILD_DIR/fuzz-findings
# with the command that replays it, and fails the run.
#   fuzz/run.sh BUILD_DIR SECONDS [HARNESS[:SECONDS]...]
#   (tga matrix fli gif script photo editor_ui player_ui)
# RUNS, when set, also ends each harness after that many executions.
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=$2
shift 2
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(tga matrix fli gif script photo editor_ui player_ui)
here=$(cd "$(dirname "$0")" && pwd)
samples=$here/../samples
parallel=${PARALLEL:-$(nproc)}

declare -A extra=([tga]="FIRST.TGA SECOND.TGA" [matrix]="FACES.MTX" [script]="SHOW.TXT")
# An interface's input is a stream of events, 400 at most: longer inputs
# only repeat the way out's checks at a higher cost.
declare -A max_len=([editor_ui]=1200 [player_ui]=1200)
# An editor input may press Go on 255 frames: about 6 s (11 s of processor
# time) under the sanitizers on a quiet machine, more beside other work. A
# hang is still caught, by the harnesses' own bound on pumps and by this.
declare -A time_limit=([editor_ui]=60 [player_ui]=60)

run_one() {
    local h=$1 time=$2 work=$build/fuzz-corpus/$1 found=$build/fuzz-findings/$1
    rm -rf "$found"
    mkdir -p "$work" "$found"
    for f in ${extra[$h]:-}; do cp -n "$samples/$f" "$work/" 2>/dev/null; done
    local options=()
    [ -f "$here/dict/$h.dict" ] && options+=(-dict="$here/dict/$h.dict")
    [ -n "${max_len[$h]:-}" ] && options+=(-max_len="${max_len[$h]}")
    mkdir -p "$here/corpus/$h"
    # Hangs are findings too: the interpreter and the interfaces promise to end.
    "$build/bin/${h}_fuzz" -max_total_time="$time" -runs="${RUNS:--1}" -timeout="${time_limit[$h]:-10}" -rss_limit_mb=2048 -close_fd_mask=1 \
        -print_final_stats=1 "${options[@]}" -artifact_prefix="$found/" \
        "$work" "$here/corpus/$h" >"$build/fuzz-logs/$h.log" 2>&1
}

mkdir -p "$build/fuzz-logs"
names=()
for arg in "${harnesses[@]}"; do
    h=${arg%%:*}
    time=$seconds
    [ "$arg" = "$h" ] || time=${arg#*:}
    names+=("$h")
    [ -x "$build/bin/${h}_fuzz" ] || { echo "no harness $build/bin/${h}_fuzz" >&2; exit 2; }
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
    run_one "$h" "$time" &
done
wait

status=0
printf '%-10s %14s %10s %8s %9s %12s %9s\n' harness executions exec/s edges findings events events/s
for h in "${names[@]}"; do
    log=$build/fuzz-logs/$h.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    findings=$(find "$build/fuzz-findings/$h" -type f | wc -l)
    if grep -q '^==[0-9]*==ERROR\|^SUMMARY\|broken promise\|ALARM' "$log"; then findings=$((findings > 0 ? findings : 1)); fi
    # The interfaces' harnesses also count the events their inputs held.
    events=$(sed -n 's/^stat::ui_events: *//p' "$log" | tail -1)
    event_rate=
    if [ -n "$events" ] && [ -n "$runs" ] && [ "${rate:-0}" -gt 0 ]; then
        event_rate=$((events * rate / (runs > 0 ? runs : 1)))
    fi
    printf '%-10s %14s %10s %8s %9s %12s %9s\n' "$h" "${runs:-?}" "${rate:-?}" "${edges:-?}" "$findings" \
        "${events:--}" "${event_rate:--}"
    if [ "$findings" -gt 0 ] || [ -z "$runs" ]; then
        status=1
        echo "  see $log and $build/fuzz-findings/$h/" >&2
        for f in "$build/fuzz-findings/$h"/*; do
            [ -f "$f" ] && echo "  replay: $build/bin/${h}_fuzz $f" >&2
        done
    fi
done
exit $status
