#!/usr/bin/env bash
# The .deb of a build folder installed beside the desktop's MIME packages,
# an emulator's among them when it is there (Debian's fuse-emulator-common
# defines audio/x-spectrum-csw, application/x-spectrum-tzx, ...), in a root
# of its own that the desktop's tools read through XDG_DATA_DIRS. For every
# tape file type of the package's desktop entry, gio offers Sinuvane and
# xdg-mime names it the default; a file of every extension gets the type the
# package gives it, a file of an extension other files also use (.o, .p)
# keeps the type it had, and the emulator's types are all still there.
# Usage: desktop_integration.sh BUILD_FOLDER
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/package_test.sh"
make_deb "$1"
root="$work/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"
# What dpkg's triggers do on installing the package.
update-mime-database "$share/mime"
update-desktop-database "$share/applications"
# The desktop offers a program only when its command is on PATH.
export PATH="$root/usr/bin:$PATH"
export XDG_DATA_DIRS="$share:/usr/share" XDG_DATA_HOME="$work/home/share"
export XDG_CONFIG_HOME="$work/home/config" XDG_CONFIG_DIRS="$work/etc"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS"

entry="$share/applications/sinuvane.desktop"
types="$(sed -n 's/^MimeType=//p' "$entry" | tr ';' ' ')"
[ -n "$types" ] || fail "the desktop entry names no type"
for type in $types; do
  offered="$(gio mime "$type")"
  grep -q 'sinuvane\.desktop' <<<"$offered" || fail "gio does not offer Sinuvane for $type: $offered"
  [ "$(xdg-mime query default "$type")" = sinuvane.desktop ] ||
    fail "xdg-mime opens $type with '$(xdg-mime query default "$type")'"
done

# A file named for each glob of a MIME package, with what that glob's type
# is: "TYPE" for a glob of the usual weight, "TYPE weak" for a lower one.
globs_of() {
  local type='' line
  while read -r line; do
    if [[ "$line" =~ \<mime-type\ type=\"([^\"]+)\" ]]; then
      type="${BASH_REMATCH[1]}"
    elif [[ "$line" =~ \<glob\ pattern=\"\*\.([^\"*]+)\"(\ weight=)? ]]; then
      echo "${BASH_REMATCH[1]} $type${BASH_REMATCH[2]:+ weak}"
    fi
  done <"$1"
}
mkdir "$work/files"
# The type gio gives a file of no known signature, with the package and,
# for WITHOUT, without it.
type_of() {
  local dirs="$XDG_DATA_DIRS"
  [ "${2:-}" != without ] || dirs=/usr/share
  XDG_DATA_DIRS="$dirs" gio info -a standard::content-type "$1" |
    sed -n 's/^ *standard::content-type: //p'
}
while read -r extension type weak; do
  file="$work/files/tape.$extension"
  printf 'not a tape at all' >"$file"
  got="$(type_of "$file")"
  if [ -n "$weak" ]; then
    [ "$got" = "$(type_of "$file" without)" ] || fail ".$extension files became $got"
  else
    [ "$got" = "$type" ] || fail ".$extension files are $got, not $type"
  fi
done < <(globs_of "$share/mime/packages/sinuvane.xml")

# The emulator's MIME package, when there: every file it names keeps its type.
emulator=/usr/share/mime/packages/fuse.xml
if [ -f "$emulator" ]; then
  while read -r extension type weak; do
    file="$work/files/emulator.$extension"
    printf 'not a tape at all' >"$file"
    [ "$(type_of "$file")" = "$(type_of "$file" without)" ] ||
      fail "installing Sinuvane changed the type of .$extension files"
  done < <(globs_of "$emulator")
fi
echo "every tape file type opens with Sinuvane; the desktop's other types stay"
