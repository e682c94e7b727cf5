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
