#!/usr/bin/env bash
# Both programs in real windows under Xvfb, ended from outside.
# 1. The X server goes away under a playing player, an idle interactive
#    player and an editor whose matrix gained a column: each must be gone
#    within 5 seconds with status 1 and its one line about the display, and
#    the editor must leave its changed matrices in RECOVER.MTX in the
#    directory it was started in, a matrix file a render accepts.
# 2. On a new server: SIGINT leaves a playing player playing; SIGTERM ends
#    it (status 143) and the editor (143, RECOVER.MTX written); SIGHUP ends
#    an idle player (129).
# The windows are found by their titles, which name the files on show.
set -u
player=$1
zentx=$2
samples=$3
source "$(dirname "$0")/../window_common.sh"
require_tools Xvfb xdotool python3
python3 "$bands" fli SHOW.FLI 6 2

cat > drive.sh <<'INNER'
#!/usr/bin/env bash
# drive.sh PLAYER ZENTX SAMPLES display|signals
set -u
source "$DRIVE_COMMON"
player=$1 zentx=$2 samples=$3 how=$4
fail() { echo "$*"; exit 1; }

# start NAME DIR TITLE COMMAND...: the program started in DIR, its window
# found by TITLE; its pid and window id in pid_NAME and wid_NAME.
start() {
  local name=$1 dir=$2 title=$3
  shift 3
  mkdir -p "$dir"
  (cd "$dir" && exec "$@" > out.txt 2> err.txt) &
  local p=$!
  local w
  w=$(find_window "$title") || fail "no window titled $title for $name"
  eval "pid_$name=$p wid_$name=$w"
}

# A right click on screen pixel (X, Y) of the editor's 640x350 screen, in
# the largest 4:3 picture centred in its window.
right_click() {
  eval "$(xdotool getwindowgeometry --shell "$wid_editor")"
  local vw vh
  if [ $((WIDTH * 3)) -le $((HEIGHT * 4)) ]; then vw=$WIDTH; vh=$((WIDTH * 3 / 4)); else vh=$HEIGHT; vw=$((HEIGHT * 4 / 3)); fi
  local x=$(((WIDTH - vw) / 2 + ($1 * vw + vw / 2) / 640)) y=$(((HEIGHT - vh) / 2 + ($2 * vh + vh / 2) / 350))
  xdotool mousemove --window "$wid_editor" "$x" "$y"
  sleep 0.3
  xdotool click --window "$wid_editor" 3
  sleep 0.5
}

# gone NAME PID STATUS: the program must end within 5 seconds with STATUS.
gone() {
  local name=$1 p=$2 want=$3
  for _ in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$p" 2>/dev/null; then
    kill -KILL "$p"
    fail "$name still ran 5 seconds later"
  fi
  wait "$p"
  local status=$?
  [ "$status" -eq "$want" ] || fail "$name ended with status $status, not $want"
}

cp "$samples"/FIRST.TGA "$samples"/SECOND.TGA .
start editor editor '^ZENTX - FIRST.TGA SECOND.TGA$' "$zentx" ../FIRST.TGA ../SECOND.TGA
# The top edge of the first picture: a column is added at x = 160.
right_click 160 1

if [ "$how" = display ]; then
  start playing playing '^player - SHOW.FLI$' "$player" ../SHOW.FLI
  start idle idle '^player$' "$player"
  sleep 1
  kill -TERM "$XVFB_PID"
  gone "the playing player" "$pid_playing" 1
  gone "the idle player" "$pid_idle" 1
  gone "the editor" "$pid_editor" 1
else
  start playing playing '^player - SHOW.FLI$' "$player" ../SHOW.FLI
  start idle idle '^player$' "$player"
  sleep 1
  kill -INT "$pid_playing"
  sleep 1
  kill -0 "$pid_playing" 2>/dev/null || fail "SIGINT ended the playing player"
  kill -TERM "$pid_playing" "$pid_editor"
  kill -HUP "$pid_idle"
  gone "the playing player" "$pid_playing" 143
  gone "the idle player" "$pid_idle" 129
  gone "the editor" "$pid_editor" 143
fi
echo "drive done"
INNER
chmod +x drive.sh

# check FILE TEXT: FILE holds exactly TEXT.
check() {
  if [ "$(cat "$1")" != "$2" ]; then
    echo "$1 holds:"
    cat "$1"
    echo "instead of:"
    echo "$2"
    exit 1
  fi
}

# The editor's recovery file: a matrix file with the added column (three
# columns, two rows), and one a render accepts.
check_recovery() {
  local file=editor/RECOVER.MTX
  [ -f "$file" ] || { echo "no $file"; ls editor; exit 1; }
  read -r start end total columns rows _ < "$file"
  if [ "$start $end $total $columns $rows" != "1 25 25 3 2" ]; then
    echo "$file begins with $start $end $total $columns $rows, not 1 25 25 3 2"
    exit 1
  fi
  mkdir render
  if ! (cd render && "$zentx" --render --quiet --matrix ../$file --total 1 ../FIRST.TGA ../SECOND.TGA); then
    echo "a render refused $file"
    exit 1
  fi
  [ -f render/MORPH001.TGA ] || { echo "the render with $file made no frame"; exit 1; }
}

lost="lost the connection to the display"
here=$(pwd)

echo "--- the display goes away"
"$with_xvfb" ./drive.sh "$player" "$zentx" "$samples" display > drive.txt 2>&1
cat drive.txt
grep -qx "drive done" drive.txt || exit 1
check playing/err.txt "player: $lost"
check idle/err.txt "player: $lost"
check editor/err.txt "ZENTX: $lost
ZENTX: the changed matrices are saved in $here/editor/RECOVER.MTX"
check_recovery

echo "--- signals"
rm -rf playing idle editor render
"$with_xvfb" ./drive.sh "$player" "$zentx" "$samples" signals > drive.txt 2>&1
cat drive.txt
grep -qx "drive done" drive.txt || exit 1
check playing/err.txt ""
check idle/err.txt ""
check editor/err.txt "ZENTX: the changed matrices are saved in $here/editor/RECOVER.MTX"
check_recovery
echo "PASSED"
