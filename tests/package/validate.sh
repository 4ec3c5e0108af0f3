#!/usr/bin/env bash
# Checks what the build made for the installed game with the tools a distribution checks it with:
#   tests/package/validate.sh SOURCE_DIR PACKAGING_BUILD_DIR
set -euo pipefail
source_dir=$1
built=$2
status=0
fail() { echo "validate: $*" >&2; status=1; }

desktop-file-validate "$source_dir/jewelwell.desktop" || fail "desktop-file-validate complains"

appstream=$(appstreamcli validate --pedantic --no-net "$built/jewelwell.metainfo.xml" 2>&1 || true)
if grep -q '^E:' <<<"$appstream"; then
  fail "appstreamcli finds errors:"
  echo "$appstream" >&2
fi

# The copyright file carries the LICENSE's text and holder.
licence_text() { sed -n '/^Permission/,$p' "$source_dir/LICENSE"; }
copyright_text() { sed -n '/^ Permission/,$p' "$source_dir/debian/copyright" | sed 's/^ //; s/^\.$//'; }
cmp -s <(licence_text) <(copyright_text) || fail "the copyright file's licence is not LICENSE's"
holder=$(grep -m1 '^Copyright' "$source_dir/LICENSE" | sed 's/^Copyright (c) //')
grep -q "^Copyright: $holder\$" "$source_dir/debian/copyright" ||
  fail "debian/copyright does not name $holder"

for page in jewelwell.6 jewelwell-pic.1 jewelwell-replay.5; do
  warnings=$(groff -ww -z -man -t "$built/gz/$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  # As man shows it on a terminal of 80 columns: no table or line too wide, no bad request.
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$built/gz/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man at 80 columns warns on $page: $warnings"
  # gzip -9n: no file name and no time stamp in the header, so builds are reproducible.
  header=$(od -An -tx1 -N8 "$built/gz/$page.gz" | tr -d ' \n')
  [ "${header:6:10}" = "0000000000" ] || fail "$page.gz carries a name or a time: $header"
  cmp -s <(gzip -dc "$built/gz/$page.gz") "$built/gz/$page" || fail "$page.gz is not $page"
done

# jewelwell-replay(5) is the installed form of docs/replay.md: each line command of the
# document's table and each key name of its list is in the page's LINES and KEYS.
replay_page=$(MANWIDTH=200 man -E UTF-8 -l "$built/gz/jewelwell-replay.5" 2>/dev/null)
section() { sed -n "/^$1\$/,/^[A-Z]/p" <<<"$replay_page"; }
for word in $(sed -n 's/^| `\([a-z]*\)[ `].*/\1/p' "$source_dir/docs/replay.md" | sort -u); do
  grep -q "^       $word\b" <<<"$(section LINES)" ||
    fail "jewelwell-replay.5 has no line '$word', which docs/replay.md has"
done
for name in $(sed -n '/^- a name:/,/^- `alt/p' "$source_dir/docs/replay.md" | grep -o '`[a-z0-9]*`' |
  tr -d '`'); do
  grep -qw -- "$name" <<<"$(section KEYS)" ||
    fail "jewelwell-replay.5 has no key '$name', which docs/replay.md has"
done

for size in 16 22 24 32 48 64 128 256; do
  icon="$built/icons/${size}x${size}/apps/jewelwell.png"
  file "$icon" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "$icon is not a ${size}x${size} RGBA PNG: $(file -b "$icon")"
done
file "$built/screenshot.png" | grep -q "PNG image data, 1280 x 800" ||
  fail "the screenshot is not 1280x800: $(file -b "$built/screenshot.png")"
exit $status
