#!/usr/bin/env bash
# Alt+Enter toggles fullscreen at the desktop's resolution without the game seeing the key;
# --fullscreen starts that way; --no-aspect shows square pixels in a window of their shape.
# The picture keeps its shape and its places, black around it.
source "$(dirname "$0")/lib.sh"

panel_checks() {
  expect_entry "$1: status panel fill" 50 20 29
  expect_entry "$1: status panel frame" 0 40 30
  expect_entry "$1: preview frame" 56 60 30
  expect_entry "$1: controls panel fill" 316 84 29
}

# Fullscreen is the window manager's to give: Xvfb has none of its own.
start_window_manager

# In the name dialog an Enter would end the name: Alt+Enter must leave the dialog up.
write_beatable_table
start_game
await_size 960x720 "the default window"
keys Escape
await_entry name-dialog 160 84 9
keys alt+Return
await_size "${screen_w}x${screen_h}" "Alt+Enter"
sleep 0.5
shot fullscreen
expect_entry "fullscreen: name dialog still up" 160 84 9
# Black bars where the screen's shape differs from 4:3.
if ((PIC_Y > 0)); then
  near "$(window_colour $((SHOT_W / 2)) $((PIC_Y / 2)))" "0 0 0" || fail "no black bar above"
fi
if ((PIC_X > 0)); then
  near "$(window_colour $((PIC_X / 2)) $((SHOT_H / 2)))" "0 0 0" || fail "no black bar left"
fi
panel_checks fullscreen
keys alt+Return
await_size 960x720 "Alt+Enter again"
sleep 0.5
shot windowed
expect_entry "windowed again: name dialog still up" 160 84 9
panel_checks windowed
keys Return e
wait_exit 10
code=$EXIT_CODE
[ "$code" = 0 ] || fail "exit code $code"
echo "ok: Alt+Enter toggles fullscreen"

rm -f "$WORK/Kel.His"  # no table: a game ended with 0 points goes straight to the prompt
start_game --fullscreen
await_size "${screen_w}x${screen_h}" "--fullscreen"
await_entry start-fullscreen 50 20 29
panel_checks --fullscreen
keys Escape
await_entry start-fullscreen-again 4 160 34
keys e
wait_exit 10
[ "$EXIT_CODE" = 0 ] || fail "--fullscreen: exit code"
echo "ok: --fullscreen"

ASPECT=0
rm -f "$WORK/Kel.His"
start_game --no-aspect
await_size 960x600 "--no-aspect: the window in the shape of square pixels"
await_entry no-aspect 50 20 29
((PIC_X == 0 && PIC_Y == 0 && PIC_H == 600)) || fail "--no-aspect: picture at $PIC_X,$PIC_Y"
panel_checks --no-aspect
keys Escape
await_entry no-aspect-again 4 160 34
keys e
wait_exit 10
[ "$EXIT_CODE" = 0 ] || fail "--no-aspect: exit code"
echo "passed"
