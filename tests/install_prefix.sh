#!/usr/bin/env bash
# `cmake --install` of a build folder into a prefix of its own: the desktop
# entry and the tape file types land there, and the desktop's databases of
# the prefix are brought up to date (the MIME cache knows the CSW type, the
# applications' cache opens it with the window).
# Usage: install_prefix.sh BUILD_FOLDER
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/package_test.sh"
prefix="$work/prefix"
cmake --install "$1" --prefix "$prefix" >/dev/null
share="$prefix/share"
[ -f "$share/applications/sinuvane.desktop" ] || fail "no desktop entry installed"
grep -q '^audio/x-spectrum-csw$' "$share/mime/types" 2>/dev/null || fail "the MIME database is not up to date"
grep -q '^audio/x-spectrum-csw=.*sinuvane\.desktop' "$share/applications/mimeinfo.cache" 2>/dev/null ||
  fail "the applications' database is not up to date"
echo "installed into a prefix with the desktop's databases up to date"
