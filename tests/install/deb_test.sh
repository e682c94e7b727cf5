#!/usr/bin/env bash
# make deb's package, read back: deb_test.sh BUILD_DIR VERSION
# Packs the build with CPack into a scratch folder, then reads the control
# fields and the file list back with dpkg-deb: the name, the project's
# version, dpkg's architecture, the libraries opened by name and the fonts
# in Depends; gzipped manual pages and changelog, the copyright, owner root
# and 0644/0755 modes, stripped programs; no lintian error or warning but
# the two known: the maintainer's address has no public mail host, and
# CPack's ldconfig call for the module under /usr/lib.
set -u
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

(cd "$build" && cpack -G DEB -B "$work" > "$work/cpack.txt" 2>&1) || { cat "$work/cpack.txt"; echo "FAILED: cpack"; exit 1; }
arch=$(dpkg --print-architecture)
deb=$work/zentix_${version}_$arch.deb
[ -f "$deb" ] || { ls "$work"; echo "FAILED: no $deb"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zentix ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for needed in hershey-fonts-data libsdl2 libc6 libpng; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

dpkg-deb -c "$deb" > "$work/contents.txt"
for file in ./usr/bin/ZENTX ./usr/bin/player ./usr/share/man/man1/ZENTX.1.gz ./usr/share/man/man1/player.1.gz \
  ./usr/share/doc/zentix/copyright ./usr/share/doc/zentix/changelog.gz; do
  grep -q " $file\$" "$work/contents.txt" || fail "the package lacks $file"
done
grep -q " ./usr/share/man/man1/zentx.1.gz -> ZENTX.1.gz\$" "$work/contents.txt" || fail "zentx.1.gz is not a link"
awk '$2 != "root/root" || ($1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x|lrwxrwxrwx)$/)' "$work/contents.txt" > "$work/odd.txt"
[ -s "$work/odd.txt" ] && fail "owner or mode: $(cat "$work/odd.txt")"

dpkg-deb -x "$deb" "$work/root"
for program in ZENTX player; do
  file "$work/root/usr/bin/$program" | grep -q ", stripped" || fail "$program is not stripped"
done
gzip -t "$work/root/usr/share/man/man1/ZENTX.1.gz" || fail "ZENTX.1.gz is not gzip"

lintian "$deb" 2>/dev/null | grep -E '^[EW]: ' |
  grep -vE ': (bogus-mail-host|bogus-mail-host-in-debian-changelog|maintscript-calls-ldconfig) ' > "$work/lintian.txt"
[ -s "$work/lintian.txt" ] && fail "lintian: $(cat "$work/lintian.txt")"

[ $failed = 0 ] && echo "zentix_${version}_$arch.deb: ok"
exit $failed
