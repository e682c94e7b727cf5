#!/usr/bin/env bash
# The player waiting in a real window under Xvfb sleeps between the user's
# events: over three seconds of its interactive screen with nothing
# happening, it wakes (voluntary context switches of all its threads) at
# most 60 times a second, against about 240 for a poll with a short sleep;
# then keys typed still reach it at once: Q and Y end it with status 0.
set -u
player=$1
source "$(dirname "$0")/player_window_common.sh"
require_tools Xvfb xdotool

cat > drive.sh <<'INNER'
#!/usr/bin/env bash
set -u
source "$DRIVE_COMMON"
switches() {
  local total=0 n
  for f in /proc/"$1"/task/*/status; do
    n=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$f" 2>/dev/null)
    total=$((total + ${n:-0}))
  done
  echo "$total"
}
start_with_window '^player$' "$1"
a=$(switches $pid)
sleep 3
b=$(switches $pid)
echo "wake-ups in 3 s: $((b - a))"
if [ $((b - a)) -gt 180 ]; then echo "the waiting player woke more than 60 times a second"; kill $pid; exit 1; fi
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key --window "$wid" q
sleep 0.5
xdotool key --window "$wid" y
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "the keys did not end the player"; kill $pid; exit 1; fi
wait $pid
echo "exit status $?"
INNER
chmod +x drive.sh
drive_under_xvfb "$player"
echo "PASSED"
