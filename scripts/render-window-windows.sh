#!/usr/bin/env bash
# Renders the Windows build's window, idle and converting, and its deck
# window under Wine on a virtual display, to docs/window-windows-*.png and
# docs/deck-window-windows.png. Wine draws the window's
# frame itself here, as Windows does, instead of leaving it to a window
# manager (there is none on the virtual display).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake --preset windows >/dev/null
cmake --build --preset windows --target sinuvane-render-window -j "$(nproc)" >/dev/null
wine_folder="$(mktemp -d)"
export WINEPREFIX="$wine_folder/prefix"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$wine_folder"' EXIT
cmake/wine-run.sh reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
# The next program starts Wine afresh, on the virtual display.
wineserver -w
xvfb-run -a -s '-screen 0 1024x768x24' \
  cmake/wine-run.sh build/windows/ui/sinuvane-render-window.exe "Z:$(pwd | tr / '\\')\\docs"
echo "Wrote docs/window-windows-idle.png, docs/window-windows-converting.png and" \
  "docs/deck-window-windows.png"
