#!/usr/bin/env bash
# The player in a real window under Xvfb: start it without a name, take a
# screenshot with Ctrl+F12, close the window and see the program end with
# status 0. The close is asked for as a window manager asks, by the small X
# client given as the second argument.
set -u
player=$1
closer=${2:-}
if [ -z "$closer" ] || [ ! -x "$closer" ]; then
  echo "SKIPPED: no X client to close the window with"
  exit 77
fi
source "$(dirname "$0")/player_window_common.sh"
require_tools Xvfb xdotool

cat > drive.sh <<'INNER'
#!/usr/bin/env bash
set -u
source "$DRIVE_COMMON"
start_with_window '^player$' "$1"
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key --window "$wid" ctrl+F12
for _ in $(seq 1 50); do [ -f player001.png ] && break; sleep 0.1; done
if [ ! -f player001.png ]; then echo "no screenshot after Ctrl+F12"; kill $pid; exit 1; fi
"$2" "$wid"
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "the player did not end when its window was closed"; kill $pid; exit 1; fi
wait $pid
echo "exit status $?"
INNER
chmod +x drive.sh
drive_under_xvfb "$player" "$closer"
# The screenshot is the screen at its own size: a PNG whose header gives
# 320 by 200 pixels.
signature=$(head -c 8 player001.png | od -An -tx1 | tr -d ' \n')
size=$(head -c 24 player001.png | tail -c 8 | od -An -tx1 | tr -d ' \n')
if [ "$signature" != "89504e470d0a1a0a" ]; then echo "player001.png is not a PNG"; exit 1; fi
if [ "$size" != "00000140000000c8" ]; then echo "player001.png is not 320x200 ($size)"; exit 1; fi
echo "PASSED"
