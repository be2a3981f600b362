#!/usr/bin/env bash
# Makes the Windows programs' icon, ui/sinuvane.ico, from ui/sinuvane.svg:
# the sizes Windows shows (16 to 48 pixels, and 256 for large views), each
# drawn from the drawing itself. Run it after a change of the drawing and
# commit the result; the build takes the committed icon. Needs Debian's
# librsvg2-bin (rsvg-convert) and icoutils (icotool).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pictures=()
for size in 16 24 32 48 256; do
  rsvg-convert -w "$size" -h "$size" ui/sinuvane.svg -o "$work/$size.png"
  pictures+=("$work/$size.png")
done
# The largest is kept as PNG inside the icon, as Windows does; the others
# as bitmaps, which every part of Windows reads.
icotool -c -o ui/sinuvane.ico -r "$work/256.png" "${pictures[@]:0:4}"
echo "Wrote ui/sinuvane.ico"
