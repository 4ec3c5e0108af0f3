#!/usr/bin/env bash
# A headless replay is the program's own start-up: it loads no SDL (the window is a module the
# game opens only for a window), and the game itself does not need SDL's library. Nor does it
# load libpng or zlib until a snapshot is taken: loading them was a quarter of its start.
#   tests/replays/headless_libraries_test.sh GAME
set -euo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if readelf -d "$game" | grep NEEDED | grep -qiE 'sdl|png|libz'; then
  fail "the game needs at its start: $(readelf -d "$game" | grep NEEDED | grep -iE 'sdl|png|libz')"
fi
# The libraries a replay of script loads, as the dynamic loader names them.
loaded_by() {
  rm -f "$work"/loaded.*
  (cd "$work" && LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/loaded" "$game" --replay "$1" \
    --headless --quiet) || fail "the replay of $1 failed"
  local loaded
  loaded=$(cat "$work"/loaded.* | grep -E 'calling init: ' || true)
  [ -n "$loaded" ] || fail "LD_DEBUG told nothing"
  echo "$loaded"
}
printf '%s\n' "wait 30" "key j" "wait 30" >"$work/plain.txt"
loaded=$(loaded_by plain.txt)
if grep -qiE 'sdl|jewelwell-window|png|libz' <<<"$loaded"; then
  fail "a headless replay loaded: $(grep -iE 'sdl|jewelwell-window|png|libz' <<<"$loaded" | head -n 3)"
fi
# A snapshot opens libpng then, and the picture is written.
printf '%s\n' "wait 30" "snap shot.png" >"$work/snap.txt"
loaded=$(loaded_by snap.txt)
grep -qi 'libpng' <<<"$loaded" || fail "a snapshot was taken without loading libpng"
[ "$(head -c 8 "$work/shot.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "the snapshot is no PNG"
echo "passed"
