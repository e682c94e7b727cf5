# Shared start of the real-window tests, sourced by each.

# Skips the test (status 77) unless every named tool is installed.
require_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIPPED: $tool is not installed"
      exit 77
    fi
  done
}

# In a sanitizer build the session-bus connection SDL opens with the window
# is still held at exit (the layer gives back the video, never SDL as a
# whole) and would be reported as a leak, ending the program with status 1.
# The programs' own memory is checked by their headless tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The virtual X server's runner, and what the drives share.
tests_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
with_xvfb=$tests_dir/with_xvfb.sh
export DRIVE_COMMON=$tests_dir/drive_common.sh

# The diagonal-band pictures the player's tests show.
bands=$tests_dir/player/bands.py

# A scratch directory, entered, removed at the end.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
