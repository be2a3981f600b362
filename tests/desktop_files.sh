#!/usr/bin/env bash
# Checks what the desktop sees of the window program: the desktop entry
# passes desktop-file-validate without a word, takes the file it is given
# (%f), names one main category and exactly the MIME types the
# shared-mime-info package defines; the package compiles, every one of its
# globs is in the compiled database, and the CSW type has its signature.
#   desktop_files.sh DESKTOP_ENTRY MIME_PACKAGE
set -euo pipefail
entry="$1"
package="$2"
csw='audio/x-spectrum-csw'
fail() { echo "$*" >&2; exit 1; }

report="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate failed: $report"
[ -z "$report" ] || fail "desktop-file-validate says: $report"
grep -qx 'Exec=sinuvane %f' "$entry" || fail "the entry does not pass the file on (%f)"
defined="$(grep -o '<mime-type type="[^"]*"' "$package" | sed 's/.*type="//; s/"$//' | sort)"
named="$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d' | sort)"
[ -n "$defined" ] || fail "the package defines no type"
[ "$defined" = "$named" ] || fail "the entry names: $named; the package defines: $defined"
grep -qx "$csw" <<<"$named" || fail "the entry does not name $csw"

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
globs="$(grep -c '<glob ' "$package")"
[ "$(grep -vc '^#' "$database/globs2")" -eq "$globs" ] || fail "not every glob compiled"
grep -qx "50:$csw:\*.csw" "$database/globs2" || fail "no *.csw glob for $csw"
grep -qax "\[50:$csw\]" "$database/magic" || fail "no signature for $csw"
grep -qa 'Compressed Square Wave' "$database/magic" || fail "the signature is not the CSW one"
echo "desktop entry and tape file types are sound"
