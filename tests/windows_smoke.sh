#!/usr/bin/env bash
# Starts the real Windows window program twice under Wine, in a Wine prefix
# of the test's own, so that its settings (HKEY_CURRENT_USER\Software\
# Sinuvane) are the run's alone. The first run: the user ticks both boxes
# with the keyboard (Tab, space, Tab, space), the window is asked to close
# (taskkill, which sends it WM_CLOSE) and the program ends cleanly. The
# second run is given a tape named in several scripts: its WAV file must be
# the one the Windows command-line converter writes with --negate and
# --keep-edges, the options of the boxes remembered. Needs a display: the
# test command runs the Windows tests under xvfb-run.
#   windows_smoke.sh WINE_RUN SINUVANE.EXE SINUVANE-CLI.EXE CSW_FILE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"
wine_run="$1"
program="$2"
converter="$3"
tape="$4"
name='tâpe-日本'
caption='Sinuvane.  CSW file to sine waves WAV file converter.'

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
end() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap end EXIT
mkdir "$work/window" "$work/expected"
cp "$tape" "$work/window/$name.csw"
cp "$tape" "$work/expected/$name.csw"
"$wine_run" "$converter" --negate --keep-edges "$work/expected/$name.csw" >/dev/null

window_id() { xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n 1; }
window_shown() { [ -n "$(window_id)" ]; }
remembered() {
  local values
  values="$("$wine_run" reg query 'HKCU\Software\Sinuvane\Converter' 2>/dev/null | tr -d '\r')"
  grep -q 'NegateSignal *REG_DWORD *0x1' <<<"$values" && grep -q 'KeepEdges *REG_DWORD *0x1' <<<"$values"
}

"$wine_run" "$program" &
pid=$!
wait_or_fail "$pid" "no window captioned '$caption' appeared" window_shown
xdotool windowfocus --sync "$(window_id)"
xdotool key Tab space Tab space
wait_or_fail "$pid" "the ticked boxes were not remembered in the registry" remembered
"$wine_run" taskkill /IM sinuvane.exe >/dev/null
ends_cleanly "$pid" "after its window was closed in the first run"

"$wine_run" "$program" "$work/window/$name.csw" &
pid=$!
converted() { cmp -s "$work/window/$name.wav" "$work/expected/$name.wav"; }
wait_or_fail "$pid" "the file given at start was not converted with the boxes remembered" converted
"$wine_run" taskkill /IM sinuvane.exe >/dev/null
ends_cleanly "$pid" "after its window was closed in the second run"
echo "boxes ticked and remembered; converted at start with them; closed cleanly"
