#!/usr/bin/env bash
# Installs what is missing, builds the release build and runs the tool: the
# window when a display is there, otherwise the command-line converter on
# the sample tape.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

window=build/release/ui/sinuvane
if [ -x "$window" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  echo "Starting the window: $window"
  exec "$window"
fi

echo "No display here: converting the sample tape with the command-line converter."
build/release/cli/sinuvane-cli samples/sample-tape.csw
echo "The WAV file is $(pwd)/samples/sample-tape.wav"
