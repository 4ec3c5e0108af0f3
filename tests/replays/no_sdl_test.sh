#!/usr/bin/env bash
# A headless replay is the program's own start-up: it loads no SDL (the window is a module the
# game opens only for a window), and the game itself does not need SDL's library.
#   tests/replays/no_sdl_test.sh GAME
set -euo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if readelf -d "$game" | grep NEEDED | grep -qi sdl; then
  fail "the game needs SDL: $(readelf -d "$game" | grep NEEDED | grep -i sdl)"
fi
printf '%s\n' "wait 30" "key j" "wait 30" >"$work/script.txt"
# The dynamic loader names every library it loads.
(cd "$work" && LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/loaded" "$game" --replay script.txt \
  --headless --quiet) || fail "the replay failed"
loaded=$(cat "$work"/loaded.* | grep -E 'calling init: ' || true)
[ -n "$loaded" ] || fail "LD_DEBUG told nothing"
if grep -qiE 'sdl|jewelwell-window' <<<"$loaded"; then
  fail "a headless replay loaded: $(grep -iE 'sdl|jewelwell-window' <<<"$loaded" | head -n 3)"
fi
echo "passed"
