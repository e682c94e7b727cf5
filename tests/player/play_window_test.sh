#!/usr/bin/env bash
# The player playing an animation in a real window under Xvfb: started on a
# small FLI, it takes a Ctrl+F12 screenshot while the show goes on, and a key
# stops the show and the program (status 0). The screenshot must equal one
# of the frames as ffmpeg decodes the same file.
set -u
player=$1
for tool in xvfb-run xdotool ffmpeg convert python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed"
    exit 77
  fi
done
# See window_test.sh: SDL's session-bus connection is held at exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Six frames of diagonal bands in eight colours whose components are 0 or
# 63, so that every way of widening 6-bit values gives the same 8-bit ones;
# a third of a second a frame.
python3 - <<'PY'
import struct
def chunk(kind, data):
    return struct.pack('<IH', 6 + len(data), kind) + data
def frame(chunks):
    body = b''.join(chunks)
    return struct.pack('<IHH8x', 16 + len(body), 0xF1FA, len(chunks)) + body
colours = bytes([1, 0, 0, 8]) + b''.join(bytes([63 * (c & 1), 63 * (c >> 1 & 1), 63 * (c >> 2 & 1)]) for c in range(8))
def picture(k):
    return bytes(((x // 20 + y // 20 + k) % 8) for y in range(200) for x in range(320))
frames = [frame([chunk(11, colours), chunk(16, picture(0))])]
frames += [frame([chunk(16, picture(k))]) for k in range(1, 6)]
frames += [frame([chunk(16, picture(0))])]
body = b''.join(frames)
header = struct.pack('<IHHHHHHH', 128 + len(body), 0xAF11, 6, 320, 200, 8, 3, 23).ljust(128, b'\0')
open('SHOW.FLI', 'wb').write(header + body)
PY

cat > drive.sh <<'INNER'
#!/usr/bin/env bash
set -u
"$1" SHOW.FLI > out.txt 2> err.txt &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^player$' | head -n 1)
if [ -z "$wid" ]; then echo "no window appeared"; cat out.txt err.txt; kill $pid; exit 1; fi
sleep 1
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key --window "$wid" ctrl+F12
for _ in $(seq 1 50); do [ -f player001.png ] && break; sleep 0.1; done
if [ ! -f player001.png ]; then echo "no screenshot after Ctrl+F12"; kill $pid; exit 1; fi
sleep 1
if ! kill -0 $pid 2>/dev/null; then echo "the show ended with the screenshot"; exit 1; fi
xdotool key --window "$wid" space
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "a key did not stop the show"; kill $pid; exit 1; fi
wait $pid
echo "exit status $?"
INNER
chmod +x drive.sh
xvfb-run -a -s "-screen 0 1280x1024x24" ./drive.sh "$player" > drive.txt 2>&1
status=$?
cat drive.txt out.txt err.txt
if [ $status -ne 0 ]; then exit 1; fi
if ! grep -qx "exit status 0" drive.txt; then echo "the player did not end with status 0"; exit 1; fi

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
