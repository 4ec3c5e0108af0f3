#!/usr/bin/env bash
# Every place the build states a version follows debian/changelog, as Debian's own parser reads
# it: both programs' --version, the man pages' headers, and the metainfo's <releases>, one for
# each entry of the changelog, newest first, with its date.
#   tests/package/version_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
changelog=$1/debian/changelog
build=$2
status=0
fail() { echo "version: $*" >&2; status=1; }

# The day as the entry writes it, in its own time zone: "Tue, 22 Dec 2026 ..." is 2026-12-22.
day_of() { LC_ALL=C date -d "$(awk '{print $2, $3, $4}' <<<"$1")" +%F; }
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
date=$(day_of "$(dpkg-parsechangelog -l "$changelog" -S Date)")
[ "$("$build/jewelwell" --version)" = "jewelwell $version" ] ||
  fail "jewelwell --version: $("$build/jewelwell" --version), not $version"
[ "$("$build/tools/jewelwell-pic" --version)" = "jewelwell-pic $version" ] ||
  fail "jewelwell-pic --version: $("$build/tools/jewelwell-pic" --version), not $version"
for page in jewelwell.6 jewelwell-pic.1 jewelwell-replay.5; do
  header=$(grep -m1 '^\.TH' "$build/packaging/gz/$page")
  [[ "$header" == *"\"$date\" \"jewelwell $version\""* ]] ||
    fail "$page: $header does not name $date and jewelwell $version"
done

# The changelog's entries as "VERSION DATE", newest first; and the metainfo's releases.
entries=$(
  offset=0
  while entry_version=$(dpkg-parsechangelog -l "$changelog" -o $offset -c 1 -S Version 2>/dev/null) &&
    [ -n "$entry_version" ]; do
    stamp=$(dpkg-parsechangelog -l "$changelog" -o $offset -c 1 -S Date)
    echo "$entry_version $(day_of "$stamp")"
    offset=$((offset + 1))
  done
)
releases=$(sed -n 's/^ *<release version="\([^"]*\)" date="\([^"]*\)">$/\1 \2/p' \
  "$build/packaging/jewelwell.metainfo.xml")
[ -n "$entries" ] || fail "no entries read from $changelog"
[ "$releases" = "$entries" ] || fail "the metainfo's releases:
$releases
are not the changelog's entries:
$entries"
exit $status
