#!/usr/bin/env bash
# A whole game in the window: the panels, the preview and the pause box show at their scaled
# places in their colours, the keys move the stick, the name goes into the high-score table,
# PrintScreen writes the frame, and E ends the program with exit code 0.
source "$(dirname "$0")/lib.sh"

write_beatable_table
start_game

# Frame places (pixels of the 320x200 frame).
# Status panel, text cells (1, 1)-(12, 11): frame and text 30, inside 29.
await_entry status-panel 50 20 29
expect_entry "status panel fill" 50 20 29
expect_entry "status panel left frame" 0 40 30
expect_entry "status panel right frame" 95 40 30
expect_entry "controls panel fill" 316 84 29
# Preview box, cells (8, 6)-(10, 10): frame 30, blank inside 0 while the preview is off.
expect_entry "preview box frame" 56 60 30
expect_entry "blank preview" 67 48 0

keys n
shot preview
has_colour 63 44 71 52 || fail "N: no jewel in the preview"
echo "ok: N shows the preview"

# Cell columns of the well: x = 13 * i + 101; the inside 2 pixels in from each side.
column() { echo $((13 * $1 + 103)) 0 $((13 * $1 + 111)) 179; }

keys j j j
for _ in $(seq 25); do
  shot left
  has_colour $(column 1) && break
  sleep 0.2
done
has_colour $(column 1) || fail "J: the stick is not in column 1"
has_colour $(column 4) && fail "J: the stick is still in column 4"
echo "ok: J moves the stick left"

# The arrows act as the letters of their scan codes: Right (77) has no command, Left (75)
# rotates like K; neither moves the stick.
keys Right Right Left
shot arrows
has_colour $(column 1) || fail "the arrows moved the stick out of column 1"
has_colour $(column 2) && fail "Right arrow moved the stick"
echo "ok: Right arrow does nothing"

# A held key repeats as the system repeats it: L held goes all the way to the right wall.
xdotool keydown l
sleep 1.5
xdotool keyup l
sleep 0.3
shot right
has_colour $(column 7) || fail "L held: the stick is not in column 7"
has_colour $(column 1) && fail "L held: the stick is still in column 1"
echo "ok: L held moves the stick right to the wall"

top=$(first_coloured_row $(column 7))
keys space space space space
shot down
below=$(first_coloured_row $(column 7))
((below >= top + 4 * 12)) || fail "space: the stick went from row y=$top to y=$below only"
echo "ok: space steps the stick down (y $top to $below)"

keys k
keys p
await_entry pause 150 92 36
expect_entry "pause box fill" 150 92 36
expect_entry "pause box frame" 104 100 37
expect_entry "status panel during the pause" 50 20 29
has_colour 63 44 71 52 || fail "the preview went away during the pause"

# PrintScreen writes the frame as an indexed PNG, and the game does not see the key: the pause
# box stays.
keys Print
picture=$(ls "$WORK"/jewelwell-*.png 2>/dev/null | head -n 1)
[ -n "$picture" ] || fail "PrintScreen wrote no screenshot"
[[ $(basename "$picture") =~ ^jewelwell-[0-9]{8}-[0-9]{6}\.png$ ]] ||
  fail "screenshot name $(basename "$picture")"
read -r w h type < <(identify -format '%w %h %[type]\n' "$picture")
[ "$w $h $type" = "320 200 Palette" ] || fail "screenshot is $w x $h $type"
near "$(convert "$picture" -depth 8 -format '%[fx:int(255*p{150,92}.r+.5)] 0 0' info:)" \
  "$(colour_of 36)" || fail "the screenshot does not show the pause box"
shot after-print
expect_entry "pause box after PrintScreen" 150 92 36
echo "ok: PrintScreen"

keys x
shot resumed
near "$(frame_colour 150 92)" "$(colour_of 36)" && fail "any key: the pause box stays"
echo "ok: any key ends the pause"

# Esc ends the game; the score of 0 beats the table's -1, so the name dialog comes up
# (box (5, 10)-(36, 16), 11 on 9).
keys Escape
await_entry name-dialog 160 84 9
expect_entry "name dialog frame" 32 100 11
xdotool type --delay 40 'Ann+Lee'
keys Return
# The Top Ten (35 on 34) and the again prompt, cells (1, 19)-(40, 21).
await_entry again-prompt 4 160 34
expect_entry "again prompt frame" 0 160 35

# A: another game.
keys a
await_entry second-game 67 48 0  # the preview is blank again
# "+" from the keypad and from Shift+= each raise the level; the panel shows it at the next
# step. The level's digit is in text cell (8, 2).
level_digit() { convert "$SHOT" -crop "$(crop_of 56 8 63 15)" +repage -format '%#' info:; }
level0=$(level_digit)
keys KP_Add space
shot level1
level1=$(level_digit)
[ "$level1" != "$level0" ] || fail "keypad +: the level did not change"
keys plus space
shot level2
level2=$(level_digit)
[ "$level2" != "$level1" ] && [ "$level2" != "$level0" ] || fail "Shift+=: the level did not change"
echo "ok: + from the keypad and from Shift+= raise the level"

keys Escape
await_entry second-name-dialog 160 84 9
keys Return
await_entry second-again-prompt 4 160 34
keys e
wait_exit 10
code=$EXIT_CODE
[ "$code" = 0 ] || fail "E: exit code $code"
echo "ok: E ends the program with exit code 0"

[ "$(stat -c %s "$WORK/Kel.His")" = 300 ] || fail "Kel.His is not 300 bytes"
name=$(head -c 8 "$WORK/Kel.His" | tail -c 7)
[ "$(head -c 1 "$WORK/Kel.His" | od -An -tu1 | tr -d ' ')" = 7 ] || fail "name length"
[ "$name" = "Ann+Lee" ] || fail "Kel.His holds '$name' first"
echo "ok: Kel.His holds Ann+Lee first"
ls "$WORK" | grep -v -E '^(Kel\.His|jewelwell-.*\.png|std(out|err)|.*\.(png|rgb))$' &&
  fail "files left behind"
echo "passed"
