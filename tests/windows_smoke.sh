#!/usr/bin/env bash
# Starts the real Windows window program under Wine with a tape to convert
# at start, named in several scripts, waits until the WAV file is the one the
# Windows command-line converter writes, asks the window to close (taskkill,
# which sends it WM_CLOSE) and checks that the program ends cleanly. Needs a
# display: the test command runs the Windows tests under xvfb-run.
#   windows_smoke.sh WINE_RUN SINUVANE.EXE SINUVANE-CLI.EXE CSW_FILE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"
wine_run="$1"
program="$2"
converter="$3"
tape="$4"
name='tâpe-日本'

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/window" "$work/expected"
cp "$tape" "$work/window/$name.csw"
cp "$tape" "$work/expected/$name.csw"
"$wine_run" "$converter" "$work/expected/$name.csw" >/dev/null

"$wine_run" "$program" "$work/window/$name.csw" &
pid=$!
converted() { cmp -s "$work/window/$name.wav" "$work/expected/$name.wav"; }
wait_or_fail "$pid" "the file given at start was not converted" converted
"$wine_run" taskkill /IM sinuvane.exe >/dev/null
ends_cleanly "$pid" "after its window was closed"
echo "converted at start and closed cleanly"
