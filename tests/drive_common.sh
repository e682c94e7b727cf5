# Sourced by the drives of the real-window tests, which run under Xvfb.

# Prints the id of the first visible window whose name matches the pattern,
# waiting up to 20 seconds for it. xdotool's own waiting search ends with an
# X error when a window goes away while it walks the window tree, as SDL's
# first window does when a GL renderer replaces it, so the plain search is
# asked again instead.
find_window() {
  local wid
  for _ in $(seq 1 200); do
    wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$wid" ]; then
      echo "$wid"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Starts a program in the background, what it prints going to out.txt and
# err.txt, and waits for its window, named by the first argument; sets pid
# and wid. Ends the drive when no window appears.
start_with_window() {
  local name=$1
  shift
  "$@" > out.txt 2> err.txt &
  pid=$!
  wid=$(find_window "$name")
  if [ -z "$wid" ]; then echo "no window appeared"; cat out.txt err.txt; kill $pid; exit 1; fi
  # Time for the first picture to be drawn.
  sleep 1
}

# Clicks the editor's Quit button with a real pointer event and waits for
# the editor ($pid, window $wid) to end; prints its exit status. Quit's face
# is near screen pixel (160, 228) of the 640x350 editing screen, which fills
# the 4:3 area in the middle of the window.
click_editor_quit() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  local vw vh vx vy
  if [ $((WIDTH * 3)) -le $((HEIGHT * 4)) ]; then vw=$WIDTH; vh=$((WIDTH * 3 / 4)); else vh=$HEIGHT; vw=$((HEIGHT * 4 / 3)); fi
  vx=$(((WIDTH - vw) / 2)); vy=$(((HEIGHT - vh) / 2))
  xdotool mousemove --window "$wid" $((vx + (160 * vw + vw / 2) / 640)) $((vy + (228 * vh + vh / 2) / 350))
  sleep 0.3
  xdotool click --window "$wid" 1
  for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "the editor did not end after Quit"; kill $pid; exit 1; fi
  wait $pid
  echo "exit status $?"
}
