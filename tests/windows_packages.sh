#!/usr/bin/env bash
# The Windows packages of a windows build folder, made afresh and checked
# under Wine: the ZIP holds the programs, the README for Windows users and
# the licence, both with CRLF line ends; the installer, run silently with
# /ADD_TO_PATH, puts them into the folder given, adds the Start-menu entries,
# the folder to PATH and, with the window, an association of every extension
# of SINUVANE_TAPE_EXTENSIONS that opens the file with the window (a tape
# opened by it converts); its uninstaller takes everything away again.
# Usage: windows_packages.sh BUILD_FOLDER WINE_RUN PROGRAM.exe...
set -euo pipefail
build="$1"
wine_run="$2"
shift 2
programs=("$@")
expected=("${programs[@]}" README.txt LICENSE.txt)

source "$(dirname "${BASH_SOURCE[0]}")/package_test.sh"

cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >/dev/null
zip=("$work"/packages/sinuvane-*-windows-x64.zip)
installer=("$work"/packages/sinuvane-*-windows-x64.exe)
[ -f "${zip[0]}" ] || fail "no ZIP made"
[ -f "${installer[0]}" ] || fail "no installer made"

listing="$(cmake -E tar tf "${zip[0]}" | sed 's|^[^/]*/||' | sort)"
[ "$listing" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
  fail "the ZIP holds: $listing"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "${zip[0]}")
for text in README.txt LICENSE.txt; do
  lines="$(cat "$work"/unpacked/*/"$text" | wc -l)"
  crlf="$(grep -c $'\r$' "$work"/unpacked/*/"$text")"
  [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "$text has $crlf CRLF ends in $lines lines"
done
readme="$(cat "$work"/unpacked/*/README.txt)"
[[ "$readme" == *"sinuvane-cli"* && "$readme" != *"cmake"* ]] ||
  fail "README.txt is not the one for Windows users"

# The prefix is the one the programs of the build run in.
prefix="${WINEPREFIX:-${TMPDIR:-/tmp}/sinuvane-wine-$(id -u)}"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Sinuvane"
target="$work/installed"
# Wine shows the build machine's / as drive Z:.
windows_target="Z:${target//\//\\}"
"$wine_run" "${installer[0]}" /S /ADD_TO_PATH "/D=$windows_target"
for file in "${expected[@]}" Uninstall.exe; do
  [ -f "$target/$file" ] || fail "the installer left out $file"
done
[ -f "$menu/Uninstall.lnk" ] || fail "no Start-menu entry of the uninstaller"
window=false
if [[ " ${programs[*]} " == *" sinuvane.exe "* ]]; then
  window=true
  [ -f "$menu/Sinuvane.lnk" ] || fail "no Start-menu entry of the window"
fi
version="$("$wine_run" "$target/sinuvane-cli.exe" --version | tr -d '\r')"
[[ "$version" == "sinuvane-cli "* ]] || fail "the installed converter says: $version"

# The registry: one value, or nothing when it is not there.
value() {
  local which=(/ve)
  [ $# -lt 2 ] || which=(/v "$2")
  "$wine_run" reg query "$1" "${which[@]}" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *[^ ]* *REG_[A-Z_]* *//p'
}
environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
on_path() {
  local path
  path="$(value "$environment" Path | tr ';' '\n')"
  grep -qixF "$windows_target" <<<"$path"
}
on_path || fail "the installed folder is not on PATH: $(value "$environment" Path)"
if $window; then
  for extension in ${SINUVANE_TAPE_EXTENSIONS:?the extensions to check}; do
    [ "$(value "HKLM\Software\Classes\.$extension")" = "Sinuvane.$extension" ] ||
      fail ".$extension is not associated with Sinuvane"
    command="$(value "HKLM\Software\Classes\Sinuvane.$extension\shell\open\command")"
    [ "$command" = "\"$windows_target\\sinuvane.exe\" \"%1\"" ] ||
      fail ".$extension opens with: $command"
  done
  # A tape opened by its association converts in the window.
  cp "$(dirname "${BASH_SOURCE[0]}")/../samples/sample-tape.csw" "$work/opened.csw"
  "$wine_run" start /unix "$work/opened.csw"
  deadline=$((SECONDS + 120))
  while [ ! -s "$work/opened.wav" ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
  done
  [ -s "$work/opened.wav" ] || fail "the tape opened by its association did not convert"
  "$wine_run" taskkill /IM sinuvane.exe >/dev/null
fi

# The uninstaller copies itself away and ends at once; the copy removes the
# files, so wait for them to go, until a deadline far beyond what Wine needs
# on two busy cores.
"$wine_run" "$target/Uninstall.exe" /S
deadline=$((SECONDS + 120))
while [ "$SECONDS" -lt "$deadline" ]; do
  [ -e "$target/sinuvane-cli.exe" ] || [ -e "$menu" ] || break
  sleep 0.1
done
[ ! -e "$target/sinuvane-cli.exe" ] || fail "the uninstaller left the programs"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu entries"
! on_path || fail "the uninstaller left the folder on PATH"
for extension in ${SINUVANE_TAPE_EXTENSIONS}; do
  for key in ".$extension" "Sinuvane.$extension"; do
    ! "$wine_run" reg query "HKLM\Software\Classes\$key" >/dev/null 2>&1 ||
      fail "the uninstaller left the key $key"
  done
done
echo "packages made, installed with PATH and associations, a tape opened, and uninstalled"
