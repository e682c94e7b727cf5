#!/usr/bin/env bash
# make install's files, used as a user would: install_test.sh SOURCE_DIR BUILD_DIR VERSION
# Installs the build into a scratch DESTDIR under /usr/local, checks the
# list of files against the expected one, runs the installed programs from
# another folder (the matching module found where the install put it),
# lints the manual pages and desktop entries, completes through the bash
# completion scripts, then uninstalls from the manifest and checks that
# nothing of ours is left, not even a folder, and a folder that was there
# before is kept.
set -u
src=$1
build=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dest=$work/dest
prefix=$dest/usr/local

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# A folder of the prefix that was there before: it stays.
mkdir -p "$prefix/share/man"
DESTDIR=$dest cmake --install "$build" --prefix /usr/local --strip > "$work/install.txt" ||
  { cat "$work/install.txt"; echo "FAILED: cmake --install"; exit 1; }
# Kept as make install keeps it: a later install elsewhere rewrites CMake's.
cp "$build/install_manifest.txt" "$work/manifest.txt"
cp "$build/install_new_folders.txt" "$work/folders.txt"

# Every file and link, and nothing else.
expected=(
  bin/ZENTX bin/player bin/zentx
  share/man/man1/ZENTX.1 share/man/man1/zentx.1 share/man/man1/player.1
  share/applications/zentx.desktop share/applications/zentx-pictures.desktop
  share/applications/zentix-player.desktop
  share/zentix/samples/FIRST.TGA share/zentix/samples/SECOND.TGA share/zentix/samples/FACES.MTX
  share/bash-completion/completions/ZENTX share/bash-completion/completions/zentx
  share/bash-completion/completions/player
  share/doc/zentix/copyright
)
for size in 16 24 32 48 64 128 256; do
  expected+=(share/icons/hicolor/${size}x$size/apps/zentx.png share/icons/hicolor/${size}x$size/apps/zentix-player.png)
done
module=0
if [ -e "$build/bin/zentix_match.so" ]; then
  module=1
  expected+=(lib/zentix/zentix_match.so)
fi
printf 'usr/local/%s\n' "${expected[@]}" | sort > "$work/expected.txt"
(cd "$dest" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) > "$work/installed.txt"
diff -u "$work/expected.txt" "$work/installed.txt" || fail "the installed files are not the expected ones"
[ "$(readlink "$prefix/bin/zentx")" = ZENTX ] || fail "bin/zentx is not a link to ZENTX"
[ "$(readlink "$prefix/share/man/man1/zentx.1")" = ZENTX.1 ] || fail "zentx.1 is not a link to ZENTX.1"

# Nothing installed names the source or build tree.
for file in "$prefix/bin/ZENTX" "$prefix/bin/player" "$prefix"/lib/zentix/*; do
  [ -e "$file" ] || continue
  if strings "$file" | grep -qF -e "$(realpath "$src")" -e "$(realpath "$build")"; then
    fail "$file names the source or build tree"
  fi
done

# The installed programs, from a folder of their own.
mkdir "$work/run" && cd "$work/run" || exit 1
[ "$("$prefix/bin/zentx" --version)" = "ZENTX (Zentix) $version" ] || fail "zentx --version"
[ "$("$prefix/bin/player" --version)" = "player (Zentix) $version" ] || fail "player --version"
# The menu's entry names the installed samples: render them as it would open them.
read -r -a menu <<< "$(sed -n 's/^Exec=//p' "$prefix/share/applications/zentx.desktop")"
[ "${menu[0]}" = zentx ] && [ ${#menu[@]} = 3 ] || fail "the menu's entry runs: ${menu[*]}"
"$prefix/bin/ZENTX" --render --quiet --format fli --total 5 "$dest${menu[1]}" "$dest${menu[2]}" ||
  fail "ZENTX --render ended with status $?"
check=$("$prefix/bin/player" --check MORPH.FLI 2>&1)
[[ $check == "MORPH.FLI: 7 frames, 320x200, speed 3: ok" ]] || fail "the installed render: $check"
if [ $module = 1 ]; then
  "$prefix/bin/ZENTX" --match --quiet --grid 3x3 "$src/samples/FIRST.TGA" "$src/samples/SECOND.TGA" ||
    fail "ZENTX --match did not find the installed module (status $?)"
  [ -s MATCH.MTX ] || fail "ZENTX --match wrote no MATCH.MTX"
fi

# The manual pages, the lower-case one through its link.
for page in ZENTX.1 zentx.1 player.1; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$prefix/share/man/man1/$page" 2>&1 > "$work/page.txt")
  [ -z "$warnings" ] || fail "$page: $warnings"
  [ -s "$work/page.txt" ] || fail "$page is empty"
done
grep -q "Zentix $version" <(man -l "$prefix/share/man/man1/ZENTX.1" 2>/dev/null) || fail "ZENTX.1 does not give the version"

for entry in "$prefix"/share/applications/*.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "$entry: $out"
done

# Completion: "COMMAND WORDS...|EXPECTED" run in a folder of one file of
# each kind, the last word the one completed.
mkdir "$work/files" && cd "$work/files" || exit 1
touch A.TGA b.png c.jpeg NOTES.txt FACES.MTX SHOW.FLI
cases=(
  "zentx --render --for|--format"
  "zentx --|-- --fit --help --import --match --render --version"
  "ZENTX --render --format |agif fli gif tga"
  "ZENTX --render --size 640x480 --format |agif mp4 png tga webm"
  "zentx --render --mode w|warp"
  "zentx --render --size=640x480 --fit |crop pad"
  "zentx --render --matrix |FACES.MTX"
  "zentx --render |A.TGA b.png c.jpeg"
  "zentx --match --fa|--faces"
  "player --ch|--check"
  "player --check |SHOW.FLI"
)
for row in "${cases[@]}"; do
  line=${row%|*}
  want=${row##*|}
  got=$(bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1/share/bash-completion/completions/$2"
    read -r -a COMP_WORDS <<< "$3"
    [[ $3 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$3
    COMP_POINT=${#3}
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | xargs' _ "$prefix" "${line%% *}" "$line" 2>&1)
  [ "$got" = "$want" ] || fail "completing '$line': '$got', not '$want'"
done

cd "$work" || exit 1
DESTDIR=$dest cmake -P "$src/packaging/uninstall.cmake" "$work/manifest.txt" "$work/folders.txt" > "$work/uninstall.txt" ||
  { cat "$work/uninstall.txt"; fail "uninstall"; }
# Nothing left but the folder that was there before.
left=$(cd "$dest" && find . -mindepth 1 | sort | xargs)
[ "$left" = "./usr ./usr/local ./usr/local/share ./usr/local/share/man" ] || fail "left after uninstall: $left"

[ $failed = 0 ] && echo "install, run, lint, completion and uninstall: ok"
exit $failed
