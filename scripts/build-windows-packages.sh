#!/usr/bin/env bash
# Builds the Windows programs with mingw-w64 (preset windows) and their
# packages: build/windows/sinuvane-VERSION-windows-x64.zip, the programs with
# the README and the licence, and build/windows/sinuvane-VERSION-windows-x64.exe,
# an installer with a Start-menu entry and an uninstaller.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-packages.sh scripts/debian-packages.txt scripts/debian-test-packages.txt
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
(cd build/windows && cpack >/dev/null)
for package in build/windows/sinuvane-*-windows-x64.zip build/windows/sinuvane-*-windows-x64.exe; do
  echo "$(pwd)/$package"
done
