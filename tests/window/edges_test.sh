#!/usr/bin/env bash
# The window's edge cases: fullscreen and any size without a window manager, a size below
# 320x200 under one, the replay's title, the saved screenshot's name in the title, the arrows
# with --arrows, the clock standing still while the window is hidden, and a SIGTERM as soon as
# the recording exists.
source "$(dirname "$0")/lib.sh"

await_title() {  # await_title REGEX WHAT
  local title=""
  for _ in $(seq 50); do
    title=$(xdotool getwindowname "$WID")
    [[ $title =~ $1 ]] && return 0
    sleep 0.1
  done
  fail "$2: the title is '$title'"
}
panel_checks() {
  expect_entry "$1: status panel fill" 50 20 29
  expect_entry "$1: status panel frame" 0 40 30
  expect_entry "$1: controls panel fill" 316 84 29
}
finish() {  # Esc, then Enough at the prompt
  keys Escape
  await_entry "$1-prompt" 4 160 34
  keys e
  wait_exit 10
  [ "$EXIT_CODE" = 0 ] || fail "$1: exit code $EXIT_CODE"
}
# The ticks the recording waits between its lines matching $2 and $3.
ticks_between() {
  awk -v from="$2" -v to="$3" 'on && $0 ~ to {exit} $0 ~ from {on = 1} on && /^wait / {n += $2}
    END {print n + 0}' "$1"
}

# No window manager: Alt+Enter covers the screen and the picture fills it, letterboxed.
start_game
keys alt+Return
await_size "${screen_w}x${screen_h}" "Alt+Enter without a window manager"
sleep 0.3
shot fullscreen-no-wm
((PIC_W == SHOT_W || PIC_H == SHOT_H)) || fail "the picture does not fill the screen"
panel_checks "fullscreen without a window manager"
keys alt+Return
await_size 960x720 "Alt+Enter back without a window manager"
sleep 0.3
shot windowed-no-wm
panel_checks "windowed again without a window manager"
# Smaller than the screen: letterboxed all the same.
xdotool windowsize "$WID" 200 100
await_size 200x100 "a tiny window"
sleep 0.3
shot tiny-no-wm
((PIC_W == 133 && PIC_X == 33)) || fail "tiny: the picture is ${PIC_W}x$PIC_H at $PIC_X"
near "$(window_colour 10 50)" "0 0 0" || fail "tiny: no black bar at the left"
expect_entry "tiny: status panel fill" 50 20 29
expect_entry "tiny: controls panel fill" 300 84 29
finish tiny
echo "ok: fullscreen and small sizes without a window manager"

# The replay says so in its title, with its speed.
start_replay() {
  (cd "$WORK" && exec "$GAME" --replay "$1" >"$WORK/stdout" 2>"$WORK/stderr") &
  GAME_PID=$!
  await_window '^jewelwell \(replay' "the replay's window did not show with a replay title"
}
printf 'clock 10:00:00.00\nwait 200\nkey esc\nwait 2\nkey e\n' >"$WORK/long.txt"
start_replay long.txt
await_title '^jewelwell \(replay, 1x\)$' "the replay at real speed"
keys f
await_title '^jewelwell \(replay, 8x\)$' "the replay at eight times"
keys space
await_title '^jewelwell \(replay, paused\)$' "the paused replay"
shot replay-paused
expect_entry "replay: status panel fill" 50 20 29
keys Escape
wait_exit 10
echo "ok: the replay's title"

# PrintScreen: the title names the saved file for a few seconds.
start_game
keys Print
await_title '^jewelwell - saved jewelwell-[0-9]{8}-[0-9]{6}\.png$' "after PrintScreen"
saved=$(xdotool getwindowname "$WID")
saved=${saved#jewelwell - saved }
[ -s "$WORK/$saved" ] || fail "the title names $saved, which is not there"
await_title '^jewelwell$' "a few seconds after PrintScreen"
finish printscreen
echo "ok: PrintScreen names its file in the title"

# --arrows: Left, Right, Up and Down type j, l, k and space; without it, the arrows' own codes.
start_game --arrows --record arrows.rec
keys Left Right Up Down
finish arrows
[ "$(grep '^key ' "$WORK/arrows.rec" | head -n 4 | tr '\n' ,)" = "key j,key l,key k,key space," ] ||
  fail "--arrows recorded $(grep '^key ' "$WORK/arrows.rec" | head -n 4 | tr '\n' ,)"
start_game --record plain.rec
keys Left Up
finish plain
[ "$(grep '^key ' "$WORK/plain.rec" | head -n 2 | tr '\n' ,)" = "key left,key up," ] ||
  fail "without --arrows recorded $(grep '^key ' "$WORK/plain.rec" | head -n 2 | tr '\n' ,)"
echo "ok: --arrows"

# Hidden for three seconds (55 ticks), the clock stands still: between the keys before and
# after, the recording waits hardly a tick; shown but without the focus, it goes on.
start_game --record hidden.rec
keys n
xdotool windowunmap --sync "$WID"
sleep 3
xdotool windowmap --sync "$WID"
xdotool windowfocus --sync "$WID"
keys n
xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ {print $4}')"
sleep 2
xdotool windowfocus --sync "$WID"
keys x
finish hidden
hidden=$(ticks_between "$WORK/hidden.rec" '^key n$' '^key n$')
((hidden <= 10)) || fail "hidden for 3 s, the clock moved $hidden ticks"
unfocused=$(ticks_between "$WORK/hidden.rec" '^key n$' '^key x$')
((unfocused >= 25)) || fail "unfocused for 2 s, the clock moved only $unfocused ticks"
(cd "$WORK" && "$GAME" --replay hidden.rec --headless --quiet) || fail "hidden.rec does not replay"
echo "ok: hidden, the clock stands still ($hidden ticks); unfocused it goes on ($unfocused)"

# The signals are caught before the recording is opened: a SIGTERM the moment it appears ends
# the game through its exit steps (143), and the recording replays.
(cd "$WORK" && exec "$GAME" --dir "$WORK" --record early.rec >"$WORK/stdout" 2>"$WORK/stderr") &
GAME_PID=$!
for _ in $(seq 2000); do
  [ -e "$WORK/early.rec" ] && break
  sleep 0.005
done
caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$GAME_PID/status")
kill -TERM "$GAME_PID"
wait_exit 10
(((0x$caught >> 14) & 1)) || fail "SIGTERM was not caught when the recording appeared ($caught)"
[ "$EXIT_CODE" = 143 ] || fail "a SIGTERM at start-up ended the game with $EXIT_CODE"
grep -q '^# end$' "$WORK/early.rec" || fail "the early recording has no end"
(cd "$WORK" && "$GAME" --replay early.rec --headless --quiet) || fail "early.rec does not replay"
echo "ok: a SIGTERM at start-up keeps the recording"

# Under a window manager that keeps to sizes: below 320x200 the picture still fits.
start_window_manager
start_game
xdotool windowsize "$WID" 100 60
await_size 100x60 "a tiny window under a window manager"
sleep 0.5
shot tiny-wm
expect_entry "tiny under a window manager: status panel fill" 50 20 29
expect_entry "tiny under a window manager: controls panel fill" 300 84 29
finish tiny-wm
echo "passed"
