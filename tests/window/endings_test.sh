#!/usr/bin/env bash
# The ways out of the window: closing it ends the program with exit code 0; Ctrl+Break with
# exit code 255; SIGINT, SIGTERM and SIGHUP with 128 + the signal's number and one line naming
# it. Each leaves the window gone and no temporary file.
source "$(dirname "$0")/lib.sh"

only_game_files_left() {
  local extra
  extra=$(ls -A "$WORK" | grep -v -E '^(Kel\.His|std(out|err)|.*\.(png|rgb))$' || true)
  [ -z "$extra" ] || fail "$1: left behind: $extra"
}

window_gone() {
  xdotool search --pid "$1" --name '^jewelwell$' >/dev/null 2>&1 && fail "$2: the window stays"
  return 0
}

# Closing the window while a stick falls.
start_game
await_entry close 50 20 29
pid=$GAME_PID
"$CLOSE_WINDOW" "$WID"
wait_exit 5
code=$EXIT_CODE
[ "$code" = 0 ] || fail "closing the window: exit code $code"
window_gone "$pid" "close"
only_game_files_left "close"
echo "ok: closing the window exits 0"

# Closing the window in the name dialog: the old table stays as it was.
write_beatable_table
before=$(md5sum <"$WORK/Kel.His")
start_game
keys Escape
await_entry name-dialog 160 84 9
xdotool type --delay 40 'Bo'
"$CLOSE_WINDOW" "$WID"
wait_exit 5
code=$EXIT_CODE
[ "$code" = 0 ] || fail "closing the window in the name dialog: exit code $code"
[ "$(md5sum <"$WORK/Kel.His")" = "$before" ] || fail "closing in the name dialog changed Kel.His"
only_game_files_left "close in the name dialog"
echo "ok: closing the window in the name dialog exits 0 and keeps the table"

# A fatal stop closes the window before its message: a table of 35 bytes ends in a short read.
head -c 35 /dev/zero >"$WORK/Kel.His"
start_game
await_entry error-stop 50 20 29
pid=$GAME_PID
keys Escape
wait_exit 5
[ "$EXIT_CODE" = 100 ] || fail "short high-score file: exit code $EXIT_CODE"
grep -q '^Runtime error 100 at .*\.$' "$WORK/stderr" || fail "no error message: $(cat "$WORK/stderr")"
window_gone "$pid" "error stop"
echo "ok: a fatal stop closes the window and exits 100"

rm -f "$WORK/Kel.His"  # no table: a game ended with 0 points goes straight to the prompt
# The line a signal leaves on stderr and its exit code; Ctrl+Break leaves none and 255.
ended_by() {  # WAY CODE LINE
  [ "$EXIT_CODE" = "$2" ] || fail "$1: exit code $EXIT_CODE, not $2"
  [ "$(cat "$WORK/stderr")" = "$3" ] || fail "$1: stderr says: $(cat "$WORK/stderr")"
}
whole='ended the game; the high-score table is whole'
for way in SIGTERM SIGINT SIGHUP ctrl+Break; do
  start_game
  await_entry "$way" 50 20 29
  pid=$GAME_PID
  case $way in
    SIG*) kill -s "${way#SIG}" "$GAME_PID" ;;
    *) xdotool key "ctrl+Pause" ;;
  esac
  wait_exit 5
  case $way in
    SIGTERM) ended_by "$way" 143 "jewelwell: a request to stop (SIGTERM) $whole" ;;
    SIGINT) ended_by "$way" 130 "jewelwell: Ctrl+C (SIGINT) $whole" ;;
    SIGHUP) ended_by "$way" 129 "jewelwell: the terminal closing (SIGHUP) $whole" ;;
    *) ended_by "$way" 255 "" ;;
  esac
  window_gone "$pid" "$way"
  only_game_files_left "$way"
  echo "ok: $way exits $EXIT_CODE"
done

# SIGTERM in the pause and in the again prompt, where the game waits for a key.
start_game
await_entry pause-term 50 20 29
keys p
await_entry pause-term 150 92 36
kill -TERM "$GAME_PID"
wait_exit 5
ended_by "SIGTERM in the pause" 143 "jewelwell: a request to stop (SIGTERM) $whole"
echo "ok: SIGTERM in the pause exits 143"

start_game
await_entry again-term 50 20 29
keys Escape
await_entry again-term 4 160 34
kill -TERM "$GAME_PID"
wait_exit 5
ended_by "SIGTERM in the again prompt" 143 "jewelwell: a request to stop (SIGTERM) $whole"
only_game_files_left "SIGTERM in the again prompt"
echo "passed"
