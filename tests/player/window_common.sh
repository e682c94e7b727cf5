# Shared start of the player's real-window tests, sourced by each.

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
# The player's own memory is checked by its headless tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The diagonal-band pictures the tests show.
bands="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/bands.py"

# A scratch directory, entered, removed at the end.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
