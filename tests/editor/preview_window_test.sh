#!/usr/bin/env bash
# The P key in a real window under Xvfb: the preview opens on the sample
# faces in the editor's own window, Home and Right show the first rendered
# frame, Ctrl+F12 saves it, Escape goes back to editing in the same window,
# still where it was, and Quit ends the editor. The screenshot must be that
# frame of MORPH.FLI as ffmpeg decodes it.
set -u
zentx=$1
samples=$2
source "$(dirname "$0")/../window_common.sh"
require_tools Xvfb xdotool ffmpeg compare
cp "$samples"/FIRST.TGA "$samples"/SECOND.TGA .
"$zentx" --render --quiet --format fli FIRST.TGA SECOND.TGA || { echo "no MORPH.FLI"; exit 1; }
ffmpeg -nostdin -v error -i MORPH.FLI -vf 'select=eq(n\,1)' -frames:v 1 -y frame1.png || exit 1
rm MORPH.FLI

cat > drive.sh <<'INNER'
#!/usr/bin/env bash
set -u
source "$DRIVE_COMMON"
start_with_window '^ZENTX - FIRST.TGA SECOND.TGA$' "$1" FIRST.TGA SECOND.TGA
before=$(xdotool getwindowgeometry "$wid")
press() {
  xdotool key --window "$wid" "$1" || { echo "the window went away at $1"; kill $pid; exit 1; }
  sleep "$2"
}
press p 1.5
press Home 0.3
press Right 0.5
press ctrl+F12 0.5
press Escape 1.5
# The same window, where it was and as large, shows the editing screen again.
after=$(xdotool getwindowgeometry "$wid")
if [ "$before" != "$after" ]; then echo "the window moved: $before / $after"; kill $pid; exit 1; fi
# Quit's face is near screen pixel (160, 228) of the 640x350 editing screen,
# which fills the 4:3 area in the middle of the window.
eval "$(xdotool getwindowgeometry --shell "$wid")"
if [ $((WIDTH * 3)) -le $((HEIGHT * 4)) ]; then vw=$WIDTH; vh=$((WIDTH * 3 / 4)); else vh=$HEIGHT; vw=$((HEIGHT * 4 / 3)); fi
vx=$(((WIDTH - vw) / 2)); vy=$(((HEIGHT - vh) / 2))
xdotool mousemove --window "$wid" $((vx + (160 * vw + vw / 2) / 640)) $((vy + (228 * vh + vh / 2) / 350))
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
cat out.txt err.txt
if [ $status -ne 0 ]; then exit 1; fi
if ! grep -q "Thanks for using Zentix!" out.txt; then echo "no thank-you line after Escape and Quit"; exit 1; fi
if [ ! -f zentx001.png ]; then echo "no screenshot of the preview"; exit 1; fi
size=$(identify -format '%wx%h' zentx001.png)
if [ "$size" != 320x200 ]; then echo "the screenshot is $size, not 320x200"; exit 1; fi
differ=$(compare -metric AE zentx001.png frame1.png null: 2>&1)
if [ "$differ" != 0 ]; then echo "$differ pixels differ from frame 1 of MORPH.FLI"; exit 1; fi
cp zentx001.png "${PREVIEW_SHOT:-/dev/null}" 2>/dev/null
echo "PASSED"
