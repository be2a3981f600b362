#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, quietly. Wine keeps
# its state in WINEPREFIX: the test command sets one in a temporary folder;
# without it, one under the system's temporary folder is used and kept. The
# first run makes the prefix (a few seconds), once, also when many start at
# the same time.
set -euo pipefail
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/sinuvane-wine-$(id -u)}"
export WINEDEBUG=-all
# Wine maps file names and arguments between the two systems in the
# charset of the locale: UTF-8, as the programs take every text.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  *.UTF-8 | *.utf8 | *.UTF8 | *.utf-8) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac
# No menu entries or file associations of Wine's own for what runs here.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d}"

ready="$WINEPREFIX/.sinuvane-ready"
if [ ! -e "$ready" ]; then
  mkdir -p "$WINEPREFIX"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -e "$ready" ]; then
    wine wineboot --init >/dev/null 2>&1
    touch "$ready"
  fi
  exec 9>&-
fi
exec wine "$@"
