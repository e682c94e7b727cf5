#!/usr/bin/env bash
# Real photos for the matching tests, taken from Debian's own packages (the
# data of scikit-image and OpenCV's examples) rather than from anywhere on
# the web: each package is downloaded from the machine's Debian mirror,
# unpacked in a scratch folder, and only the pictures the tests use are
# kept. Done once; a folder that holds them all is left as it is.
#   debian_photos.sh FOLDER
set -euo pipefail

folder=$1
skimage=(astronaut.png coffee.png chelsea.png motorcycle_left.png motorcycle_right.png)
opencv=(graf1.png graf3.png aloeL.jpg aloeR.jpg)

missing=0
for f in "${skimage[@]}" "${opencv[@]}"; do [ -s "$folder/$f" ] || missing=1; done
[ "$missing" = 0 ] && exit 0

mkdir -p "$folder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The package lists may not be there yet on a fresh machine.
if ! apt-get download python3-skimage opencv-doc >download.log 2>&1; then
    if [ "$(id -u)" = 0 ]; then apt-get update -qq >/dev/null 2>&1 || true; fi
    if ! apt-get download python3-skimage opencv-doc >download.log 2>&1; then
        echo "debian_photos: cannot download python3-skimage and opencv-doc from the Debian mirror:" >&2
        cat download.log >&2
        exit 1
    fi
fi
for deb in *.deb; do dpkg-deb -x "$deb" unpacked; done
for f in "${skimage[@]}"; do cp unpacked/usr/lib/python3/dist-packages/skimage/data/"$f" "$folder/$f.part"; done
for f in "${opencv[@]}"; do cp unpacked/usr/share/doc/opencv-doc/examples/data/"$f" "$folder/$f.part"; done
# Whole names only once every picture is there.
for f in "${skimage[@]}" "${opencv[@]}"; do mv "$folder/$f.part" "$folder/$f"; done
