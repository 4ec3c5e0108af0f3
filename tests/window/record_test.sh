#!/usr/bin/env bash
# A game recorded in the window comes back exactly: played with keys at uneven intervals, with a
# PrintScreen during a fall and one at the again prompt, its recording replays headless to the
# same pictures, byte for byte, and the same "Kel.His"; and played back in the window at eight
# times the speed, to the same pictures again.
source "$(dirname "$0")/lib.sh"

write_beatable_table
cp "$WORK/Kel.His" "$WORK/start.His"
start_game --record game.rec

pause() { sleep "0.$((RANDOM % 4))$((RANDOM % 10))"; }
for key in n j space k l l space space k space j; do
  xdotool key "$key"
  pause
done
xdotool key Print  # during the fall
pause
for _ in $(seq 12); do
  xdotool key space
  pause
done
keys p
keys x
keys Escape
await_entry name-dialog 160 84 9
xdotool type --delay 70 'Rec Play'
keys Return
await_entry again-prompt 4 160 34
keys Print
keys e
wait_exit 10
[ "$EXIT_CODE" = 0 ] || fail "the recorded game ended with $EXIT_CODE"
pictures=$(cd "$WORK" && ls jewelwell-*.png | sort)
[ "$(echo "$pictures" | wc -l)" = 2 ] || fail "expected two screenshots, got: $pictures"
grep -q '^snap jewelwell-' "$WORK/game.rec" || fail "no snap line in the recording"
echo "ok: recorded"

# Headless, in a private folder seeded from the recording; the pictures come here.
mkdir "$WORK/headless"
(cd "$WORK/headless" && "$GAME" --replay ../game.rec --headless) || fail "headless replay failed"
for picture in $pictures; do
  cmp "$WORK/$picture" "$WORK/headless/$picture" || fail "$picture differs headless"
done
(cd "$WORK" && "$GAME" --replay game.rec --headless --verify) || fail "--verify failed"
[ "$(cat "$WORK/Kel.His" | md5sum)" != "$(cat "$WORK/start.His" | md5sum)" ] ||
  fail "the game did not change the table"
echo "ok: the headless replay writes the same pictures"

# Without its folder lines and with --in-place the script replays in the current folder: from
# the same starting table it writes the same table.
mkdir "$WORK/table"
cp "$WORK/start.His" "$WORK/table/Kel.His"
grep -v '^file ' "$WORK/game.rec" >"$WORK/table/game.rec"
(cd "$WORK/table" && "$GAME" --replay game.rec --headless --in-place) ||
  fail "replay in the folder failed"
cmp "$WORK/Kel.His" "$WORK/table/Kel.His" || fail "the replay's Kel.His differs"
echo "ok: the replay writes the same Kel.His"

# In the window, at eight times the speed (F).
mkdir "$WORK/window"
(cd "$WORK/window" && exec "$GAME" --replay ../game.rec >"$WORK/stdout" 2>"$WORK/stderr") &
GAME_PID=$!
await_window '^jewelwell \(replay' "the playback window did not show"
xdotool key f
wait_exit 60
[ "$EXIT_CODE" = 0 ] || fail "the playback ended with $EXIT_CODE"
for picture in $pictures; do
  cmp "$WORK/$picture" "$WORK/window/$picture" || fail "$picture differs in the window playback"
done
echo "ok: the window playback writes the same pictures"
echo "passed"
