#!/usr/bin/env bash
# The P key in a real window under Xvfb: the preview opens on the sample
# faces in the editor's own window, Home and Right show the first rendered
# frame, Ctrl+F12 saves it, Escape goes back to editing in the same window,
# still where it was, and Quit ends the editor. The screenshot must be that
# frame of MORPH.FLI as ffmpeg decodes it. The host's pointer, put over
# pixel (620, 300) of the editing screen before P, is where the editor
# draws its pointer after Escape, as a second screenshot shows.
set -u
zentx=$1
samples=$2
source "$(dirname "$0")/../window_common.sh"
require_tools Xvfb xdotool ffmpeg compare convert identify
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
# The host's pointer over pixel (x, y) of the 640x350 screen, which fills
# the 4:3 area in the middle of the window.
point_at() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  local vw vh vx vy
  if [ $((WIDTH * 3)) -le $((HEIGHT * 4)) ]; then vw=$WIDTH; vh=$((WIDTH * 3 / 4)); else vh=$HEIGHT; vw=$((HEIGHT * 4 / 3)); fi
  vx=$(((WIDTH - vw) / 2)); vy=$(((HEIGHT - vh) / 2))
  xdotool mousemove --window "$wid" $((vx + ($1 * vw + vw / 2) / 640)) $((vy + ($2 * vh + vh / 2) / 350))
  sleep 0.3
}
press() {
  xdotool key --window "$wid" "$1" || { echo "the window went away at $1"; kill $pid; exit 1; }
  sleep "$2"
}
point_at 620 300
press p 1.5
press Home 0.3
press Right 0.5
press ctrl+F12 0.5
press Escape 1.5
press ctrl+F12 0.5
# The same window, where it was and as large, shows the editing screen again.
after=$(xdotool getwindowgeometry "$wid")
if [ "$before" != "$after" ]; then echo "the window moved: $before / $after"; kill $pid; exit 1; fi
click_editor_quit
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
# The editing screen after Escape: the arrow with its tip at (620, 300),
# black rim (X) and white inside (O), as the layer draws it.
if [ ! -f zentx002.png ]; then echo "no screenshot of the editing screen after the preview"; exit 1; fi
size=$(identify -format '%wx%h' zentx002.png)
if [ "$size" != 640x350 ]; then echo "the second screenshot is $size, not 640x350"; exit 1; fi
arrow='X..........
XX.........
XOX........
XOOX.......
XOOOX......
XOOOOX.....
XOOOOOX....
XOOOOOOX...
XOOOOOOOX..
XOOOOOOOOX.
XOOOOOXXXXX
XOOXOOX....
XOX.XOOX...
XX..XOOX...
X....XOOX..
.....XXX...'
wrong=$(convert zentx002.png -crop 11x16+620+300 +repage -depth 8 txt:- |
  awk -v arrow="$arrow" 'BEGIN { split(arrow, rows, "\n") }
    /^[0-9]/ { split($1, at, "[,:]"); k = substr(rows[at[2] + 1], at[1] + 1, 1)
               if ((k == "X" && $3 != "#000000") || (k == "O" && $3 != "#FFFFFF")) n++ }
    END { print n + 0 }')
if [ "$wrong" != 0 ]; then
  echo "the pointer is not drawn at (620, 300) after the preview ($wrong pixels of the arrow differ)"
  exit 1
fi
echo "PASSED"
