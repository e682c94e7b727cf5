#!/usr/bin/env bash
# The player running a script in a real window under Xvfb: a picture held
# for a second, an animation played once with its fades, then EXITTODOS.
# Nobody presses a key: the program must leave by itself with status 0
# and say nothing.
set -u
player=$1
source "$(dirname "$0")/player_window_common.sh"
require_tools Xvfb python3 timeout

# A picture of diagonal bands with no extension block (the player would
# show each one in a box and wait for a key), and four frames of bands as
# an animation, two ticks a frame.
python3 "$bands" gif PICTURE.GIF
python3 "$bands" fli ANIM.FLI 4 2

cat > SHOW.TXT <<'SCRIPT'
; A picture for a second, the animation once, then back to the shell.
picture.gif -P 1
anim.fli -L 1 -T FADEIN FADEOUT
EXITTODOS
SCRIPT

timeout 30 "$with_xvfb" "$player" SHOW.TXT > out.txt 2> err.txt
status=$?
cat out.txt err.txt
if [ $status -eq 124 ]; then echo "the player did not leave by itself"; exit 1; fi
if [ $status -ne 0 ]; then echo "the player ended with status $status"; exit 1; fi
if [ -s out.txt ] || [ -s err.txt ]; then echo "the player said something"; exit 1; fi
echo "PASSED"
