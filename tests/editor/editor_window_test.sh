#!/usr/bin/env bash
# The editor in a real window under Xvfb: start it on the samples, click Quit
# with a real pointer event and see the thank-you line.
set -u
zentx=$1
samples=$2
source "$(dirname "$0")/../window_common.sh"
require_tools Xvfb xdotool
cp "$samples"/FIRST.TGA "$samples"/SECOND.TGA .

cat > drive.sh <<'INNER'
#!/usr/bin/env bash
set -u
source "$DRIVE_COMMON"
start_with_window '^ZENTX - FIRST.TGA SECOND.TGA$' "$1" FIRST.TGA SECOND.TGA
click_editor_quit
INNER
chmod +x drive.sh
"$with_xvfb" ./drive.sh "$zentx"
status=$?
cat out.txt
if [ $status -ne 0 ]; then exit 1; fi
if ! grep -q "Thanks for using Zentix!" out.txt; then echo "no thank-you line"; exit 1; fi
echo "PASSED"
