#!/usr/bin/env bash
# The demo where no window can be opened:  demo_test.sh SOURCE_DIR ZENTX PLAYER
# Run twice, first with no window system named, then with a display that is
# not there (the player cannot open it), and a matrix the user saved in the
# demo folder in between: each run renders MORPH.FLI, ends with status 0 and
# says where the animation is and how to play it, and the user's matrix is
# still there, as it was, after the second.
set -u
src=$1
zentx=$2
player=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# A build folder of its own, so that the demo folder of the real one is not
# touched.
mkdir -p "$work/build/bin"
ln -s "$zentx" "$work/build/bin/ZENTX"
ln -s "$player" "$work/build/bin/player"
demo=$work/build/demo

failed=0
fail() {
  echo "FAILED ($1): $2"
  failed=1
}

# A display number no server has: the player cannot open it.
for display in "" ":65000"; do
  what=${display:+DISPLAY=$display}
  what=${what:-no DISPLAY}
  rm -f "$demo/MORPH.FLI"
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ${display:+DISPLAY=$display} \
    bash "$src/tools/demo.sh" "$work/build" > out.txt 2>&1 < /dev/null
  status=$?
  cat out.txt
  [ $status -eq 0 ] || fail "$what" "the demo ended with status $status"
  check=$("$player" --check "$demo/MORPH.FLI" 2>&1)
  [[ $check == *": ok" ]] || fail "$what" "no sound MORPH.FLI was rendered: $check"
  grep -qF "The animation is in $demo/MORPH.FLI." out.txt || fail "$what" "the demo did not say where the animation is"
  grep -qxF "    cd $demo && ../bin/player MORPH.FLI" out.txt || fail "$what" "the demo did not say how to play it"
  if [ -z "$display" ]; then
    cp "$src/samples/FACES.MTX" "$demo/MYWORK.MTX"
    printf 'changed' >> "$demo/MYWORK.MTX"
  fi
done
{ cat "$src/samples/FACES.MTX"; printf 'changed'; } | cmp -s - "$demo/MYWORK.MTX" ||
  fail "second run" "MYWORK.MTX, saved in the demo folder, is gone or changed"

[ $failed -eq 0 ] && echo "PASSED"
exit $failed
