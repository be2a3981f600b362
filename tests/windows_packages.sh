#!/usr/bin/env bash
# The Windows packages of a windows build folder, made afresh and checked
# under Wine: the ZIP holds the programs, the README and the licence; the
# installer, run silently, puts them into the folder given, adds the
# Start-menu entries, and its uninstaller takes everything away again.
# Usage: windows_packages.sh BUILD_FOLDER WINE_RUN PROGRAM.exe...
set -euo pipefail
build="$1"
wine_run="$2"
shift 2
programs=("$@")
expected=("${programs[@]}" README.txt LICENSE.txt)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >/dev/null
zip=("$work"/packages/sinuvane-*-windows-x64.zip)
installer=("$work"/packages/sinuvane-*-windows-x64.exe)
[ -f "${zip[0]}" ] || fail "no ZIP made"
[ -f "${installer[0]}" ] || fail "no installer made"

listing="$(cmake -E tar tf "${zip[0]}" | sed 's|^[^/]*/||' | sort)"
[ "$listing" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
  fail "the ZIP holds: $listing"

# The prefix is the one the programs of the build run in.
prefix="${WINEPREFIX:-${TMPDIR:-/tmp}/sinuvane-wine-$(id -u)}"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Sinuvane"
target="$work/installed"
# Wine shows the build machine's / as drive Z:.
"$wine_run" "${installer[0]}" /S "/D=Z:${target//\//\\}"
for file in "${expected[@]}" Uninstall.exe; do
  [ -f "$target/$file" ] || fail "the installer left out $file"
done
[ -f "$menu/Uninstall.lnk" ] || fail "no Start-menu entry of the uninstaller"
if [[ " ${programs[*]} " == *" sinuvane.exe "* ]]; then
  [ -f "$menu/Sinuvane.lnk" ] || fail "no Start-menu entry of the window"
fi
version="$("$wine_run" "$target/sinuvane-cli.exe" --version | tr -d '\r')"
[[ "$version" == "sinuvane-cli "* ]] || fail "the installed converter says: $version"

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
echo "packages made, installed and uninstalled"
