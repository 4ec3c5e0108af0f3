#!/usr/bin/env bash
# Without a display the game says so in one line, points at the headless replay, and exits
# non-zero instead of crashing.
set -euo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
code=0
# A home of its own: the game makes its play folder there before it looks for a display.
mkdir "$work/home"
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_DATA_HOME HOME="$work/home" \
  "$game" >"$work/out" 2>"$work/err") ||
  code=$?
cat "$work/err"
[ "$code" -ne 0 ] || { echo "FAIL: exit code 0 without a display"; exit 1; }
[ "$code" -lt 128 ] || { echo "FAIL: the game died of signal $((code - 128))"; exit 1; }
[ "$(wc -l <"$work/err")" = 1 ] || { echo "FAIL: not one line"; exit 1; }
grep -q "display" "$work/err" || { echo "FAIL: the line does not mention the display"; exit 1; }
grep -q -- "--replay FILE --headless" "$work/err" || { echo "FAIL: no hint at --headless"; exit 1; }
[ -z "$(ls -A "$work" | grep -v -E '^(out|err|home)$')" ] || { echo "FAIL: files written"; exit 1; }
echo "passed"
