#!/usr/bin/env bash
# Starts the real window program on a virtual X display with a CSW file to
# convert at start, waits until its window is mapped and the WAV file is the
# one the command-line converter writes, asks it to quit (SIGTERM) and checks
# that it ends cleanly.
#   ui_smoke.sh PATH_TO_SINUVANE PATH_TO_SINUVANE_CLI CSW_FILE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"
program="$1"
converter="$2"
tape="$3"
caption='Sinuvane.  CSW file to sine waves WAV file converter.'

if [ -z "${SINUVANE_SMOKE_INNER:-}" ]; then
  export SINUVANE_SMOKE_INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/window" "$work/expected"
cp "$tape" "$work/window/tape.csw"
cp "$tape" "$work/expected/tape.csw"
"$converter" "$work/expected/tape.csw" >/dev/null

unset QT_QPA_PLATFORM
# Qt's configuration and runtime folders are the run's own, removed with it.
mkdir "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
"$program" "$work/window/tape.csw" &
pid=$!
window_shown() { xwininfo -root -tree 2>/dev/null | grep -qF "\"$caption\""; }
converted() { cmp -s "$work/window/tape.wav" "$work/expected/tape.wav"; }
wait_or_fail "$pid" "no window captioned '$caption' appeared" window_shown
wait_or_fail "$pid" "the file given at start was not converted" converted
kill -TERM "$pid"
ends_cleanly "$pid"
echo "window shown, the file given converted, closed cleanly"
