#!/usr/bin/env bash
# The player running a script in a real window under Xvfb: a picture held
# for a second, an animation played once with its fades, then EXITTODOS.
# Nobody presses a key: the program must leave by itself with status 0
# and say nothing.
set -u
player=$1
for tool in xvfb-run python3 timeout; do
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

# A 320x200 GIF of diagonal bands written byte by byte, with no extension
# block (the player would show each one in a box and wait for a key). Its
# LZW data is every pixel as a literal code of 9 bits, with a clear code
# before the table would need a tenth bit.
# And four frames of bands as an FLI, two ticks a frame.
python3 - <<'PY'
import struct
def picture(k):
    return bytes(((x // 20 + y // 20 + k) % 8) for y in range(200) for x in range(320))
colours = b''.join(bytes([63 * (c & 1), 63 * (c >> 1 & 1), 63 * (c >> 2 & 1)]) for c in range(8))

codes, since_clear = [], 0
for p in picture(3):
    if since_clear % 250 == 0:
        codes.append(256)
        since_clear = 0
    codes.append(p)
    since_clear += 1
codes.append(257)
bits = nbits = 0
data = bytearray()
for code in codes:
    bits |= code << nbits
    nbits += 9
    while nbits >= 8:
        data.append(bits & 0xFF)
        bits >>= 8
        nbits -= 8
if nbits:
    data.append(bits & 0xFF)
blocks = b''.join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
palette = bytes(4 * v for v in colours).ljust(768, b'\0')
gif = (b'GIF87a' + struct.pack('<HHBBB', 320, 200, 0xF7, 0, 0) + palette +
       b',' + struct.pack('<HHHHB', 0, 0, 320, 200, 0) + b'\x08' + blocks + b'\x00;')
open('PICTURE.GIF', 'wb').write(gif)

def chunk(kind, data):
    return struct.pack('<IH', 6 + len(data), kind) + data
def frame(chunks):
    body = b''.join(chunks)
    return struct.pack('<IHH8x', 16 + len(body), 0xF1FA, len(chunks)) + body
frames = [frame([chunk(11, bytes([1, 0, 0, 8]) + colours), chunk(16, picture(0))])]
frames += [frame([chunk(16, picture(k))]) for k in range(1, 4)]
frames += [frame([chunk(16, picture(0))])]
body = b''.join(frames)
header = struct.pack('<IHHHHHHH', 128 + len(body), 0xAF11, 4, 320, 200, 8, 3, 2).ljust(128, b'\0')
open('ANIM.FLI', 'wb').write(header + body)
PY

cat > SHOW.TXT <<'SCRIPT'
; A picture for a second, the animation once, then back to the shell.
picture.gif -P 1
anim.fli -L 1 -T FADEIN FADEOUT
EXITTODOS
SCRIPT

timeout 30 xvfb-run -a -s "-screen 0 1280x1024x24" "$player" SHOW.TXT > out.txt 2> err.txt
status=$?
cat out.txt err.txt
if [ $status -eq 124 ]; then echo "the player did not leave by itself"; exit 1; fi
if [ $status -ne 0 ]; then echo "the player ended with status $status"; exit 1; fi
if [ -s out.txt ] || [ -s err.txt ]; then echo "the player said something"; exit 1; fi
echo "PASSED"
