# Sourced by the benchmarks. best_time CMD...: the best wall time of $runs
# runs of a command, each in a fresh directory below $work, in seconds.
# The clock is the shell's own, so no helper process is timed with the
# command: a run of a few milliseconds is measured as it is.
best_time() {
    local best="" dir t0 t1 t
    for _ in $(seq "$runs"); do
        dir=$(mktemp -d -p "$work")
        cd "$dir"
        t0=${EPOCHREALTIME/./}
        "$@" >/dev/null
        t1=${EPOCHREALTIME/./}
        cd "$work"
        rm -rf "$dir"
        t=$(( t1 - t0 ))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    awk -v us="$best" 'BEGIN { printf "%.4f", us / 1e6 }'
}
