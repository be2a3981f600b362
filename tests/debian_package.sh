#!/usr/bin/env bash
# The .deb of a build folder, made afresh: it holds both programs, their
# manual pages, the licence and a changelog of the package's version where
# Debian looks for them, none of the desktop's databases, and its fields
# name a maintainer and describe the package.
# Usage: debian_package.sh BUILD_FOLDER
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/package_test.sh"
make_deb "$1"
package=("$deb")
contents="$(dpkg-deb -c "${package[0]}" | awk '{print $6}')"
for file in usr/bin/sinuvane usr/bin/sinuvane-cli usr/share/man/man1/sinuvane.1.gz \
  usr/share/man/man1/sinuvane-cli.1.gz usr/share/doc/sinuvane/copyright \
  usr/share/doc/sinuvane/changelog.gz; do
  grep -qx "./$file" <<<"$contents" || fail "the .deb lacks $file"
done
# The desktop's databases are the system's to update (dpkg's triggers).
! grep -qE '/mime/mime\.cache$|/applications/mimeinfo\.cache$' <<<"$contents" ||
  fail "the .deb carries a database of the desktop"
dpkg-deb --fsys-tarfile "${package[0]}" | tar -xO ./usr/share/doc/sinuvane/changelog.gz |
  gzip -dc >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$(dpkg-deb -f "${package[0]}" Version)" ] ||
  fail "the changelog does not give the package's version"
dpkg-deb --fsys-tarfile "${package[0]}" | tar -xO ./usr/share/doc/sinuvane/copyright |
  grep -q "Copyright: 2026 the Sinuvane authors" || fail "the copyright file names no authors"
for page in sinuvane sinuvane-cli; do
  dpkg-deb --fsys-tarfile "${package[0]}" | tar -xO "./usr/share/man/man1/$page.1.gz" |
    gzip -dc | grep -q "^\.TH ${page^^} 1" || fail "$page.1.gz is no manual page"
done
maintainer="$(dpkg-deb -f "${package[0]}" Maintainer)"
[[ "$maintainer" == *"<"*"@"*">" && "$maintainer" != *localhost* ]] ||
  fail "the maintainer is '$maintainer'"
description_lines="$(dpkg-deb -f "${package[0]}" Description | wc -l)"
[ "$description_lines" -gt 2 ] || fail "the description is its summary alone"
echo "the .deb holds the programs, their manual pages and the copyright file"
