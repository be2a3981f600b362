#!/usr/bin/env bash
# Renders the main window, idle and converting, to docs/window-*.png, and
# the deck window to docs/deck-window.png.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target sinuvane-render-window -j "$(nproc)" >/dev/null
QT_QPA_PLATFORM=offscreen build/release/ui/sinuvane-render-window docs
echo "Wrote docs/window-idle.png, docs/window-converting.png and docs/deck-window.png"
