#!/usr/bin/env bash
# Renders the bundled faces into BUILD_DIR/demo/MORPH.FLI without a window,
# then plays it in the player until a key or the right mouse button stops it:
#   demo.sh BUILD_DIR
# The demo folder is where the user edits and saves matrices, so only the
# files the demo brings (the two pictures, FACES.MTX and the MORPH.FLI it
# renders) are replaced; anything else there stays. Where no window can be
# opened, the demo ends after the render, saying where the animation is and
# how to play it.
set -eu
if [ $# -ne 1 ]; then
  echo "usage: demo.sh BUILD_DIR" >&2
  exit 2
fi
samples="$(cd "$(dirname "${BASH_SOURCE[0]}")/../samples" && pwd)"
demo=$1/demo
mkdir -p "$demo"
cp "$samples/FIRST.TGA" "$samples/SECOND.TGA" "$samples/FACES.MTX" "$demo/"
(cd "$demo" && ../bin/ZENTX --render --matrix FACES.MTX --format fli FIRST.TGA SECOND.TGA)

played_nowhere() {
  echo "The animation is in $demo/MORPH.FLI. To play it, from a desktop or over ssh -X:"
  echo "    cd $demo && ../bin/player MORPH.FLI"
}

# As the player decides: a video driver asked for by name is tried anyway.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "No window system here (DISPLAY and WAYLAND_DISPLAY are not set) to play the animation in."
  played_nowhere
  exit 0
fi
# What the player prints is kept too, to tell a display it cannot open from
# any other failure.
said=$(mktemp)
trap 'rm -f "$said"' EXIT
set +e
(cd "$demo" && ../bin/player MORPH.FLI) | tee "$said"
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ] && grep -q "^Not a VGA/MCGA display, sorry$" "$said"; then
  played_nowhere
  exit 0
fi
exit "$status"
