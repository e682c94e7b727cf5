# Sourced by the benchmarks. best_time CMD...: the best wall time of $runs
# runs of a command, each in a fresh directory below $work, in seconds.
best_time() {
    local best="" dir t0 t1 t
    for _ in $(seq "$runs"); do
        dir=$(mktemp -d -p "$work")
        cd "$dir"
        t0=$(date +%s%N)
        "$@" >/dev/null
        t1=$(date +%s%N)
        cd "$work"
        rm -rf "$dir"
        t=$(( t1 - t0 ))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}
