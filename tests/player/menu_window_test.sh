#!/usr/bin/env bash
# The interactive player in a real window under Xvfb. From the keyboard
# alone: started without a name in a directory holding a small FLI, FILE is
# opened by its letter, "Fli Load..." chosen by its letter, the name typed
# into the file selector; two Right arrows step to the third frame and space
# takes the interface off it. A Ctrl+F12 screenshot must then equal the
# third frame as ffmpeg decodes the file, but for the pixels of the player's
# mouse cursor; the key after space brings the interface back. Then with the
# mouse, in a window resized so that bars lie beside the picture: a click on
# the strip's last-frame button and the right button on the picture, and a
# second screenshot must be the last frame. q and y leave with status 0.
set -u
player=$1
source "$(dirname "$0")/player_window_common.sh"
require_tools Xvfb xdotool ffmpeg convert python3

# Six frames of diagonal bands.
python3 "$bands" fli SHOW.FLI 6 23

cat > drive.sh <<'INNER'
#!/usr/bin/env bash
set -u
source "$DRIVE_COMMON"
start_with_window '^player$' "$1"
xdotool windowfocus --sync "$wid" 2>/dev/null
press() { xdotool key --window "$wid" "$@"; sleep 0.3; }
press f         # FILE's pull-down
press f         # "Fli Load...": the file selector, its File field being edited
xdotool type --window "$wid" --delay 50 show
sleep 0.3
press Return    # SHOW.FLI, the suffix added
press Right
press Right
press space     # the picture alone
press ctrl+F12
for _ in $(seq 1 50); do [ -f player001.png ] && break; sleep 0.1; done
if [ ! -f player001.png ]; then echo "no screenshot after Ctrl+F12"; kill $pid; exit 1; fi
press x         # only brings the interface back
# The window pixel that shows the centre of screen pixel ($1, $2), from the
# largest 4:3 picture centred in the window.
window_pixel() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  python3 -c "
import math
ww, wh, sx, sy = $WIDTH, $HEIGHT, $1, $2
w, h = ww, ww * 3 / 4
if h > wh: h, w = wh, wh * 4 / 3
x0, y0 = (ww - w) / 2, (wh - h) / 2
print(math.floor(x0 + (sx + 0.5) * w / 320), math.floor(y0 + (sy + 0.5) * h / 200))"
}
xdotool windowsize --sync "$wid" 900 500 2>/dev/null || xdotool windowsize "$wid" 900 500
sleep 0.5
read -r wx wy < <(window_pixel 144 191)   # the last-frame button
xdotool mousemove --window "$wid" "$wx" "$wy"; sleep 0.3
xdotool click --window "$wid" 1; sleep 0.3
read -r wx wy < <(window_pixel 160 100)   # the picture
xdotool mousemove --window "$wid" "$wx" "$wy"; sleep 0.3
xdotool click --window "$wid" 3; sleep 0.3
press ctrl+F12
for _ in $(seq 1 50); do [ -f player002.png ] && break; sleep 0.1; done
if [ ! -f player002.png ]; then echo "no second screenshot"; kill $pid; exit 1; fi
xdotool click --window "$wid" 1; sleep 0.3   # only brings the interface back
press q
# The window goes with the key's press, before its release is sent.
press y 2>/dev/null
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "q and y did not leave"; kill $pid; exit 1; fi
wait $pid
echo "exit status $?"
INNER
chmod +x drive.sh
drive_under_xvfb "$player"

ffmpeg -v error -i SHOW.FLI -f rawvideo -pix_fmt rgb24 frames.rgb || { echo "ffmpeg could not decode SHOW.FLI"; exit 1; }
for shot in 1 2; do
convert player00$shot.png -depth 8 rgb:shot.rgb || { echo "cannot read player00$shot.png"; exit 1; }
python3 - $shot <<'PY' || exit 1
import sys
which = {1: 2, 2: 5}[int(sys.argv[1])]  # the third frame, then the last
shot = open('shot.rgb', 'rb').read()
frames = open('frames.rgb', 'rb').read()
size = 320 * 200 * 3
if len(shot) != size:
    sys.exit('the screenshot is not 320x200 (%d bytes)' % len(shot))
frame = frames[which * size:(which + 1) * size]
differ = [(i // 3 % 320, i // 3 // 320) for i in range(0, size, 3) if shot[i:i + 3] != frame[i:i + 3]]
# The cursor is drawn wherever the pointer is while the player waits: a
# cross of pixels two to four away from the pointer on each arm.
arms = [(dx, 0) for dx in (-4, -3, -2, 2, 3, 4)] + [(0, dy) for dy in (-4, -3, -2, 2, 3, 4)]
def cursor_centre(points):
    x, y = points[0]
    for ax, ay in arms:
        cx, cy = x - ax, y - ay
        if all((px - cx, py - cy) in arms for px, py in points):
            return (cx, cy)
    return None
centre = cursor_centre(differ) if differ else None
# The right button was pressed with the pointer on the picture's (160, 100).
if differ and (centre is None or (which == 5 and centre != (160, 100))):
    sys.exit('screenshot %s differs from frame %d in %d pixels, from %s' % (sys.argv[1], which + 1, len(differ), differ[:5]))
print('screenshot %s is frame %d; %d pixels of the cursor at %s on it' % (sys.argv[1], which + 1, len(differ), centre))
PY
done
echo "PASSED"
