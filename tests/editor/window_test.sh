#!/usr/bin/env bash
# The editor in a real window under Xvfb: start it on the samples, click Quit
# with a real pointer event and see the thank-you line.
set -u
zentx=$1
samples=$2
source "$(dirname "$0")/../window_common.sh"
require_tools Xvfb xdotool
cp "$samples"/FIRST.TGA "$samples"/SECOND.TGA .

cat > drive.sh <<'INNER'
#!/usr/bin/env bash
set -u
source "$DRIVE_COMMON"
start_with_window '^ZENTX - FIRST.TGA SECOND.TGA$' "$1" FIRST.TGA SECOND.TGA
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The picture fills the 4:3 area in the middle of the window; Quit's face is
# centred near screen pixel (160, 228) of the 640x350 screen.
if [ $((WIDTH * 3)) -le $((HEIGHT * 4)) ]; then vw=$WIDTH; vh=$((WIDTH * 3 / 4)); else vh=$HEIGHT; vw=$((HEIGHT * 4 / 3)); fi
vx=$(((WIDTH - vw) / 2)); vy=$(((HEIGHT - vh) / 2))
qx=$((vx + (160 * vw + vw / 2) / 640)); qy=$((vy + (228 * vh + vh / 2) / 350))
xdotool mousemove --window "$wid" "$qx" "$qy"
sleep 0.3
xdotool click --window "$wid" 1
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "the editor did not end after Quit"; kill $pid; exit 1; fi
wait $pid
echo "exit status $?"
INNER
chmod +x drive.sh
"$with_xvfb" ./drive.sh "$zentx"
status=$?
cat out.txt
if [ $status -ne 0 ]; then exit 1; fi
if ! grep -q "Thanks for using Zentix!" out.txt; then echo "no thank-you line"; exit 1; fi
echo "PASSED"
