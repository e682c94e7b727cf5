#!/usr/bin/env bash
# Where the processor time of a full-size MP4 run goes: the run of
# encoder_floor_bench.sh (two 4000x3000 JPEG photos, 16 by 16 matrix, 100
# frames at 1920x1080 unless a size and count are given) sampled by
# `perf record` with DWARF call stacks, each sample put in one stage by the
# frames of its stack (an MP4's frames are rendered as 4:2:0 planes: the
# plane warp's planning and applying; the blue, green, red renderer's two
# passes told apart by the line of WarpFull that calls the resampler). Prints each stage's share of the samples and
# its milliseconds a frame (from the processor time of a separate, unsampled
# run), then each thread's run, preempted and sleeping time from
# `perf sched`: what the workers and the encoder waited for each other.
# Needs perf and a build with symbols (RelWithDebInfo). A tool, not a test.
#   bench/fullsize_profile.sh [build directory] [WxH] [frames]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
size=${2:-1920x1080}
frames=${3:-100}
between=$((frames - 2))
zentx=$build/bin/ZENTX
for tool in "$zentx" perf python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "fullsize_profile: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/bench/fullsize_inputs.sh"
fullsize_inputs "$work"
cd "$work"
run=("$zentx" --render --quiet --size "$size" --matrix BENCH.MTX --total "$between" --start 1 --end "$between"
    --format mp4 first.jpg second.jpg)

/usr/bin/time -o times -f "%e %U %S %M" "${run[@]}"
read -r wall user sys peak <times
perf record -q -F 299 --call-graph dwarf,4096 -o stacks.data -- "${run[@]}" 2>/dev/null
perf script -i stacks.data -F tid,ip,sym,dso,srcline 2>/dev/null >stacks.txt
perf sched record -q -o sched.data -- "${run[@]}" >/dev/null 2>&1
perf sched timehist -i sched.data --state 2>/dev/null >sched.txt

echo "$size, $frames frames: ${wall} s wall, $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') s processor, peak ${peak} KB"
# The lines of WarpFull's two loops over the resampler, where the colour frames still use them.
passes=$( (grep -n 'ResampleFilteredLine(&' "$here/morph/anysize.cpp" || true) | cut -d: -f1 | head -2 | tr '\n' ' ')
python3 - "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$frames" $passes <<'PY'
import collections, re, sys

cpu, frames = float(sys.argv[1]), int(sys.argv[2])

# The first rule that a frame of the stack meets, from the leaf up, names the stage.
def stage(stack):
    for sym, dso, src in stack:
        if 'libx264' in dso: return 'encoder: libx264'
        if re.search(r'libav(codec|format|util)', dso): return 'encoder: FFmpeg around it, muxing'
        if 'BgrToYuv420' in sym: return 'colour conversion (BgrToYuv420)'
        if 'libjpeg' in dso or sym.startswith('photo::') or 'ReadPictureFitted' in sym:
            return 'picture decoding and fitting'
        if 'FullDissolve' in sym or 'DissolveRun' in sym: return 'dissolve'
        # The 4:2:0 frames of a video: the plane warp's two stages, and what is around them.
        if sym.startswith('morph::') and 'Plan' in sym and not re.search(r'Apply|Planes', sym):
            return 'plane warp: planning the lines'
        if sym.startswith('morph::') and ('Apply' in sym or 'Transpose' in sym):
            return 'plane warp: applying the plans'
        if 'BgrToPlanes' in sym or 'MakeFullSizePlanes' in sym: return "the pictures' planes, once"
        if 'HalvePlane' in sym: return 'chroma halved (places that do not fill the frame)'
        if 'AddVideoPlanes' in sym: return "planes copied into the encoder's frame"
        if 'WarpPicturePlanes' in sym: return 'plane warp: transposes, dissolve, other'
        if 'WarpPlanesPlaced' in sym or 'RenderFullSizeFrameYuv' in sym: return 'copies and set-up of a frame'
        if 'ResampleFilteredLine' in sym: continue  # its caller's line tells the pass
        if sym.endswith('WarpFull'):
            return ('horizontal pass (writes transposed)' if 'first' == pass_of(src)
                    else 'vertical pass (reads transposed)' if 'second' == pass_of(src) else None) or 'warp, other'
        if 'Crossings' in sym or 'MonotoneSlopes' in sym: return 'mesh crossings'
        if 'WarpPlaced' in sym or 'RenderFullSizeFrame' in sym: return 'copies and set-up of a frame'
        if 'RunInOrder' in sym or 'RenderInOrder' in sym: return 'copies of the pictures as frames, the pool'
    for sym, dso, src in stack:
        if 'kernel' in dso: return 'kernel, other'
    # A vector kernel's stack may not unwind past itself.
    if stack and stack[0][0].startswith('morph::'): return 'renderer, its callers not found'
    return 'other'

# WarpFull's two loops over ResampleFilteredLine, by their lines in the source.
first_line, second_line = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (0, 0)
def pass_of(src):
    m = re.match(r'anysize\.cpp:(\d+)', src)
    if not m: return None
    n = int(m.group(1))
    if first_line <= n < second_line: return 'first'
    if second_line <= n < second_line + 8: return 'second'
    return None

counts, threads = collections.Counter(), collections.defaultdict(collections.Counter)
tid, stack = None, []
def done():
    if tid is None: return
    s = stage(stack)
    counts[s] += 1
    threads[tid][s] += 1
for line in open('stacks.txt'):
    if not line.strip(): continue
    if not line.startswith((' ', '\t')):
        done()
        tid, stack = line.split()[0], []
        continue
    m = re.match(r'\t\s*[0-9a-f]+ (.*?)(?: \(([^()]*)\))?\s*$', line)
    if m: stack.append([m.group(1), m.group(2) or '', ''])
    elif stack: stack[-1][2] = line.strip()
done()
total = sum(counts.values())
print(f"{'stage':44s} {'share':>7s} {'ms/frame':>9s}")
for s, n in counts.most_common():
    print(f"{s:44s} {100 * n / total:6.1f}% {1000 * cpu * n / total / frames:9.1f}")
print(f"{'all (%d samples)' % total:44s} {100.0:6.1f}% {1000 * cpu / frames:9.1f}")

# Each thread: what it does, and how its life was spent.
life = collections.defaultdict(lambda: collections.Counter())
state, seen = {}, {}
# Only the threads of the run itself, the process of that name that ran longest.
events = [line.split() for line in open('sched.txt')]
events = [f for f in events if len(f) >= 7 and f[2].startswith('ZENTX[')]
runs = collections.Counter()
for f in events:
    runs[re.split(r'[\[/\]]', f[2])[-2]] += float(f[5])
pid = runs.most_common(1)[0][0] if runs else None
for f in events:
    t, p = re.split(r'[\[/\]]', f[2])[1], re.split(r'[\[/\]]', f[2])[-2]
    if p != pid: continue
    wait, delay, run = float(f[3]), float(f[4]), float(f[5])
    if t in state: life[t]['preempted' if state[t] == 'R' else 'sleeping'] += wait
    life[t]['run'] += run
    state[t] = f[6]
    seen.setdefault(t, float(f[0]))
    life[t]['end'] = float(f[0])
print()
# Threads in the order they were made: the run's own (it takes the frames
# in order, converts them and calls the encoder), libx264's, the workers.
print(f"{'thread (of the perf sched run)':30s} {'run ms':>8s} {'preempted':>10s} {'sleeping':>9s}")
for t in sorted(life, key=int):
    l = life[t]
    print(f"{t:>8s} {'':21s} {l['run']:8.0f} {l['preempted']:10.0f} {l['sleeping']:9.0f}")
print()
print("threads of the sampled run by what they did (samples):")
for t in sorted(threads, key=int):
    top = ', '.join(f"{s} {n}" for s, n in threads[t].most_common(3))
    print(f"{t:>8s} {sum(threads[t].values()):6d}  {top}")
PY
