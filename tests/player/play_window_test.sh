#!/usr/bin/env bash
# The player playing an animation in a real window under Xvfb: started on a
# small FLI, it takes a Ctrl+F12 screenshot while the show goes on, and a key
# stops the show and the program (status 0). The screenshot must equal one
# of the frames as ffmpeg decodes the same file.
set -u
player=$1
source "$(dirname "$0")/player_window_common.sh"
require_tools Xvfb xdotool ffmpeg convert python3

# Six frames of diagonal bands, a third of a second a frame.
python3 "$bands" fli SHOW.FLI 6 23

cat > drive.sh <<'INNER'
#!/usr/bin/env bash
set -u
source "$DRIVE_COMMON"
start_with_window '^player - SHOW.FLI$' "$1" SHOW.FLI
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key --window "$wid" ctrl+F12
for _ in $(seq 1 50); do [ -f player001.png ] && break; sleep 0.1; done
if [ ! -f player001.png ]; then echo "no screenshot after Ctrl+F12"; kill $pid; exit 1; fi
sleep 1
if ! kill -0 $pid 2>/dev/null; then echo "the show ended with the screenshot"; exit 1; fi
# The window goes with the key's press, before its release is sent.
xdotool key --window "$wid" space 2>/dev/null
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "a key did not stop the show"; kill $pid; exit 1; fi
wait $pid
echo "exit status $?"
INNER
chmod +x drive.sh
drive_under_xvfb "$player"

ffmpeg -v error -i SHOW.FLI -f rawvideo -pix_fmt rgb24 frames.rgb || { echo "ffmpeg could not decode SHOW.FLI"; exit 1; }
convert player001.png -depth 8 rgb:shot.rgb || { echo "cannot read player001.png"; exit 1; }
python3 - <<'PY' || exit 1
import sys
shot = open('shot.rgb', 'rb').read()
frames = open('frames.rgb', 'rb').read()
size = 320 * 200 * 3
if len(shot) != size:
    sys.exit('the screenshot is not 320x200 (%d bytes)' % len(shot))
matches = [i + 1 for i in range(len(frames) // size) if frames[i * size:(i + 1) * size] == shot]
if not matches:
    sys.exit('the screenshot equals none of the %d decoded frames' % (len(frames) // size))
print('the screenshot is frame', matches[0])
PY
echo "PASSED"
