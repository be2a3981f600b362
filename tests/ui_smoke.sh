#!/usr/bin/env bash
# Starts the real window program on a virtual X display, waits until its
# window is mapped, asks it to quit (SIGTERM) and checks that it ends cleanly.
#   ui_smoke.sh PATH_TO_SINUVANE
set -euo pipefail
program="$1"
caption='Sinuvane.  CSW file to sine waves WAV file converter.'

if [ -z "${SINUVANE_SMOKE_INNER:-}" ]; then
  export SINUVANE_SMOKE_INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

unset QT_QPA_PLATFORM
"$program" &
pid=$!
for _ in $(seq 1 200); do
  if xwininfo -root -tree 2>/dev/null | grep -qF "\"$caption\""; then
    break
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program ended before its window appeared" >&2
    wait "$pid" || true
    exit 1
  fi
  sleep 0.05
done
if ! xwininfo -root -tree | grep -qF "\"$caption\""; then
  echo "no window captioned '$caption' appeared" >&2
  kill -KILL "$pid"
  exit 1
fi
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "the program ended with status $status" >&2
  exit 1
fi
echo "window shown and closed cleanly"
