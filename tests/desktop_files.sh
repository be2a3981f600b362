#!/usr/bin/env bash
# Checks what the desktop sees of the window program: the desktop entry
# passes desktop-file-validate without a word, takes the file it is given
# (%f), names one main category and the CSW type; the shared-mime-info
# package of that type compiles, and its glob and signature are in the
# compiled database.
#   desktop_files.sh DESKTOP_ENTRY MIME_PACKAGE
set -euo pipefail
entry="$1"
package="$2"
type='audio/x-csw'
fail() { echo "$*" >&2; exit 1; }

report="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate failed: $report"
[ -z "$report" ] || fail "desktop-file-validate says: $report"
grep -qx 'Exec=sinuvane %f' "$entry" || fail "the entry does not pass the file on (%f)"
grep -qx "MimeType=$type;" "$entry" || fail "the entry does not name $type"

# The main categories a desktop menu sorts programs by.
main='AudioVideo Audio Video Development Education Game Graphics Network Office Science Settings System Utility'
categories="$(sed -n 's/^Categories=//p' "$entry" | tr ';' ' ')"
count=0
for category in $categories; do
  for known in $main; do
    [ "$category" != "$known" ] || count=$((count + 1))
  done
done
[ "$count" -eq 1 ] || fail "the entry names $count main categories: $categories"

database="$(mktemp -d)"
trap 'rm -rf "$database"' EXIT
mkdir "$database/packages"
cp "$package" "$database/packages/"
update-mime-database "$database" >/dev/null 2>&1 || fail "update-mime-database refused $package"
grep -qx "50:$type:\*.csw" "$database/globs2" || fail "no *.csw glob for $type"
grep -qax "\[50:$type\]" "$database/magic" || fail "no signature for $type"
grep -qa 'Compressed Square Wave' "$database/magic" || fail "the signature is not the CSW one"
echo "desktop entry and CSW type are sound"
