#!/usr/bin/env bash
# The matching tests' photo: coffee.png of Debian's python3-skimage, taken
# from the package (never installed) into DEST once and kept there.
#   tests/match/fetch_photo.sh DEST
set -euo pipefail
dest=$1
[ -s "$dest/coffee.png" ] && exit 0
mkdir -p "$dest"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The package lists may not be there yet on a fresh machine.
if ! apt-get download python3-skimage >/dev/null 2>&1; then
    [ "$(id -u)" = 0 ] && apt-get update -qq >/dev/null 2>&1 || true
    apt-get download python3-skimage >/dev/null 2>&1 ||
        { echo "fetch_photo: apt-get download python3-skimage failed" >&2; exit 1; }
fi
dpkg -x python3-skimage_*.deb x
cp "$(find x -path '*/skimage/data/coffee.png' | head -1)" "$dest/coffee.png.part"
mv "$dest/coffee.png.part" "$dest/coffee.png"
echo "fetch_photo: $dest/coffee.png"
