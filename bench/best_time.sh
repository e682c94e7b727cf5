# Sourced by the benchmarks. best_time CMD...: the best wall time of $runs
# runs of a command, each in a fresh directory below $work, in seconds.
# The clock is the shell's own, so no helper process is timed with the
# command: a run of a few milliseconds is measured as it is.
best_time() {
    local best="" t
    for _ in $(seq "$runs"); do
        t=$(one_time "$@")
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    awk -v us="$best" 'BEGIN { printf "%.4f", us / 1e6 }'
}

# one_time CMD...: the wall time of one run of a command in a fresh
# directory below $work, in microseconds.
one_time() {
    local dir t0 t1
    dir=$(mktemp -d -p "$work")
    cd "$dir"
    t0=${EPOCHREALTIME/./}
    "$@" >/dev/null
    t1=${EPOCHREALTIME/./}
    cd "$work"
    rm -rf "$dir"
    echo $((t1 - t0))
}

# paired_time "CMD A" "CMD B": $runs pairs of runs, the two of a pair back
# to back (which goes first alternates), so that a busy moment of a machine
# doing other work falls on both alike. Prints the median time of A, of B
# (seconds) and of the ratio A / B over the pairs. The commands are words
# without spaces in them.
paired_time() {
    local i a b list=""
    for i in $(seq "$runs"); do
        # shellcheck disable=SC2086
        if [ $((i % 2)) -eq 1 ]; then
            a=$(one_time $1)
            b=$(one_time $2)
        else
            b=$(one_time $2)
            a=$(one_time $1)
        fi
        list="$list $a $b"
    done
    echo "$list" | awk '
        function median(v, n,   i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        { n = NF / 2; for (i = 1; i <= n; i++) { a[i] = $(2 * i - 1); b[i] = $(2 * i); r[i] = a[i] / b[i] } }
        END { printf "%.4f %.4f %.3f\n", median(a, n) / 1e6, median(b, n) / 1e6, median(r, n) }'
}
