# Shared start of the player's real-window tests, sourced by each.

source "$(dirname "${BASH_SOURCE[0]}")/../window_common.sh"

# Runs ./drive.sh with the given arguments under a virtual X server, shows
# what it and the player printed, and fails the test unless the drive went
# as planned and the player ended with status 0.
drive_under_xvfb() {
  "$with_xvfb" ./drive.sh "$@" > drive.txt 2>&1
  local status=$?
  cat drive.txt out.txt err.txt
  if [ $status -ne 0 ]; then exit 1; fi
  if ! grep -qx "exit status 0" drive.txt; then echo "the player did not end with status 0"; exit 1; fi
}
