#!/usr/bin/env bash
# Starts the real window program twice on a virtual X display, with a
# configuration folder of the run's own. The first run: the user ticks both
# boxes with the keyboard (Tab, space, Tab, space), the program is asked to
# quit (SIGTERM) and ends cleanly. The second run is given a CSW file to
# convert at start: its WAV file must be the one the command-line converter
# writes with the options of both boxes, --negate and --keep-edges, since the
# window remembers them; it is asked to quit and ends cleanly.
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
"$converter" --negate --keep-edges "$work/expected/tape.csw" >/dev/null

unset QT_QPA_PLATFORM
# Qt's configuration and runtime folders are the run's own, removed with it.
mkdir "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
settings="$work/config/Sinuvane/Sinuvane.conf"
window_id() { xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n 1; }
window_shown() { [ -n "$(window_id)" ]; }
remembered() { grep -qx 'NegateSignal=true' "$settings" && grep -qx 'KeepEdges=true' "$settings"; }

"$program" &
pid=$!
wait_or_fail "$pid" "no window captioned '$caption' appeared" window_shown
xdotool windowfocus --sync "$(window_id)"
xdotool key Tab space Tab space
wait_or_fail "$pid" "the ticked boxes were not remembered in $settings" remembered
kill -TERM "$pid"
ends_cleanly "$pid" "at the end of the first run"

"$program" "$work/window/tape.csw" &
pid=$!
converted() { cmp -s "$work/window/tape.wav" "$work/expected/tape.wav"; }
wait_or_fail "$pid" "no window captioned '$caption' appeared" window_shown
wait_or_fail "$pid" "the file given at start was not converted with the boxes remembered" converted
kill -TERM "$pid"
ends_cleanly "$pid" "at the end of the second run"
echo "boxes ticked and remembered; the file given at start converted with them; closed cleanly"
