#!/usr/bin/env bash
# `cmake --install` into a prefix, moved elsewhere as a whole: the game still finds its pictures
# and makes the player's own folder with them, from whatever folder it is started in.
#   tests/package/moved_prefix_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
mv "$work/prefix" "$work/moved"
game="$work/moved/games/jewelwell"
[ -x "$game" ] || fail "no game in games/ under the prefix"
ls "$work/moved/share/games/jewelwell"/back[1-5].pic >/dev/null || fail "no pictures installed"

mkdir "$work/elsewhere" "$work/home"
# No display: the window cannot open, but the folder is made first.
(cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_DATA_HOME \
  HOME="$work/home" "$game" >/dev/null 2>"$work/err") && fail "started without a display"
folder="$work/home/.local/share/jewelwell"
for n in 1 2 3 4 5; do
  cmp -s "$folder/back$n.pic" "$work/moved/share/games/jewelwell/back$n.pic" ||
    fail "back$n.pic was not copied into $folder: $(cat "$work/err")"
done
[ -z "$(ls -A "$work/elsewhere")" ] || fail "files written where the game was started"
# It found its window module under the moved prefix: what stopped it was the display.
grep -q "display" "$work/err" || fail "the window did not get as far as the display: $(cat "$work/err")"
ls "$work/moved"/lib*/jewelwell/jewelwell-window.so >/dev/null 2>&1 ||
  ls "$work/moved"/lib/*/jewelwell/jewelwell-window.so >/dev/null || fail "no window module installed"

# XDG_DATA_HOME wins over HOME, and a picture of the player's stays as it is.
mkdir -p "$work/xdg/jewelwell"
echo "mine" >"$work/xdg/jewelwell/back2.pic"
(cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
  XDG_DATA_HOME="$work/xdg" HOME="$work/home" "$game" >/dev/null 2>&1) || true
[ "$(cat "$work/xdg/jewelwell/back2.pic")" = mine ] || fail "the player's back2.pic was replaced"
cmp -s "$work/xdg/jewelwell/back1.pic" "$work/moved/share/games/jewelwell/back1.pic" ||
  fail "XDG_DATA_HOME's folder did not get back1.pic"
echo "passed"
