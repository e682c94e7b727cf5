#!/usr/bin/env bash
# The player's pointer in a real window under Xvfb: the window is given
# sizes whose picture has bars beside it and above it, the host's pointer is
# put on the window pixel that shows a chosen screen pixel, and a Ctrl+F12
# screenshot must show the player's drawn cursor centred on that pixel.
set -u
player=$1
source "$(dirname "$0")/player_window_common.sh"
require_tools Xvfb xdotool convert python3

# Window size, then the screen pixel to point at; the window pixel that
# shows its centre, from the largest 4:3 picture centred in the window.
cat > cases.txt <<'CASES'
700 500 100 100
500 700 250 60
333 777 17 181
CASES

cat > drive.sh <<'INNER'
#!/usr/bin/env bash
set -u
source "$DRIVE_COMMON"
start_with_window '^player$' "$1"
n=0
while read -r ww wh sx sy; do
  n=$((n + 1))
  xdotool windowsize --sync "$wid" "$ww" "$wh" 2>/dev/null || xdotool windowsize "$wid" "$ww" "$wh"
  sleep 0.5
  read -r wx wy < <(python3 -c "
import math
ww, wh, sx, sy = $ww, $wh, $sx, $sy
w, h = ww, ww * 3 / 4
if h > wh: h, w = wh, wh * 4 / 3
x0, y0 = (ww - w) / 2, (wh - h) / 2
print(math.floor(x0 + (sx + 0.5) * w / 320), math.floor(y0 + (sy + 0.5) * h / 200))")
  # From elsewhere first, so that the pointer travels over the bars.
  xdotool mousemove --window "$wid" 0 0
  sleep 0.2
  xdotool mousemove --window "$wid" "$wx" "$wy"
  sleep 0.5
  xdotool key --window "$wid" ctrl+F12
  shot=$(printf 'player%03d.png' "$n")
  for _ in $(seq 1 50); do [ -f "$shot" ] && break; sleep 0.1; done
  if [ ! -f "$shot" ]; then echo "no screenshot after Ctrl+F12"; kill $pid; exit 1; fi
  echo "$shot $sx $sy" >> shots.txt
done < cases.txt
kill $pid
wait $pid 2>/dev/null
exit 0
INNER
chmod +x drive.sh
"$with_xvfb" ./drive.sh "$player" > drive.txt 2>&1
status=$?
cat drive.txt
if [ $status -ne 0 ]; then cat out.txt err.txt; exit 1; fi
failed=0
while read -r shot sx sy; do
  convert "$shot" -depth 8 rgb:shot.rgb || { echo "cannot read $shot"; exit 1; }
  # The cursor's light pixels lie three and four pixels out on each arm;
  # the centre is left free.
  python3 - "$sx" "$sy" <<'PY' || failed=1
import sys
sx, sy = int(sys.argv[1]), int(sys.argv[2])
data = open('shot.rgb', 'rb').read()
def at(x, y):
    i = (y * 320 + x) * 3
    return data[i:i + 3]
arms = [(0, -4), (0, -3), (-4, 0), (-3, 0), (3, 0), (4, 0), (0, 3), (0, 4)]
light = at(sx, sy - 4)
ok = all(at(sx + dx, sy + dy) == light for dx, dy in arms) and at(sx, sy) != light
if not ok:
    found = [(x, y) for y in range(200) for x in range(320) if at(x, y) == light]
    print(f"the cursor is not centred on ({sx}, {sy}); pixels of its light colour: {found[:16]}")
    sys.exit(1)
print(f"the cursor is centred on ({sx}, {sy})")
PY
done < shots.txt
[ $failed -eq 0 ] || exit 1
echo "PASSED"
