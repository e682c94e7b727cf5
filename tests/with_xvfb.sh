#!/usr/bin/env bash
# Runs a command under a virtual X server of its own and ends with the
# command's status:  with_xvfb.sh COMMAND [ARG...]
# The server takes a free display number itself (-displayfd). xvfb-run -a
# looks for one first and starts the server after, so two tests started side
# by side can land on one display, the second with the wrong cookie.
set -u
dir=$(mktemp -d)
# Made before the server starts, so the wait below never reads a file the
# background redirection has not made yet.
: >"$dir/display"
# -noreset: by default the server resets itself whenever its last client
# goes, and a connection made while it resets is dropped. A drive's xdotool
# asking for a window connects and goes while the program under test opens
# its display, which then fails ("x11 not available"), most often when the
# machine is busy and the reset takes longer.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/server.txt" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$dir"' EXIT
# The number is written, with a line end, once the server takes clients;
# on a busy machine its start (the keymap compiled by xkbcomp) can take
# seconds, so it is given up to 30.
for _ in $(seq 1 600); do
  if [ "$(wc -l <"$dir/display")" -ge 1 ] || ! kill -0 $server 2>/dev/null; then break; fi
  sleep 0.05
done
if [ "$(wc -l <"$dir/display")" -lt 1 ]; then
  echo "the virtual X server did not start"
  cat "$dir/server.txt"
  exit 1
fi
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY
# The server's process, for a test that takes the display away.
export XVFB_PID=$server
unset WAYLAND_DISPLAY
"$@"
