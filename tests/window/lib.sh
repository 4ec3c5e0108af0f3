# Shared by the window tests: start the game in a fresh folder on the test display, type into
# its window, take screenshots and read back the colour shown for a pixel of the 320x200 frame.
# Sourced with the game's binary as $1 and the close-request helper as $2.
set -euo pipefail

SkipCode=77
if [ -z "${DISPLAY:-}" ]; then
  echo "no DISPLAY: window test skipped"
  exit $SkipCode
fi
if ! xdpyinfo >/dev/null 2>&1; then
  echo "display $DISPLAY does not answer: window test skipped"
  exit $SkipCode
fi

GAME=$1
CLOSE_WINDOW=${2:-}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/jewelwell-window.XXXXXX")
GAME_PID=""
WID=""
ASPECT=1  # the picture's shape: 1 for 4:3, 0 for square pixels

cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill -KILL "$GAME_PID" || true; fi
  if [ -n "$WM_PID" ]; then kill "$WM_PID" 2>/dev/null || true; fi
  if [ -n "${KEEP_WORK:-}" ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -s "$WORK/stderr" ] && sed 's/^/game: /' "$WORK/stderr" >&2
  exit 1
}

# Starts the game in $WORK (given as its --dir, so the player's own folder is never touched) with
# the given options and waits for its window to show and take the focus (Xvfb has no window
# manager to give it).
start_game() {
  (cd "$WORK" && exec "$GAME" --dir "$WORK" "$@" >"$WORK/stdout" 2>"$WORK/stderr") &
  GAME_PID=$!
  await_window '^jewelwell$' "no window showed within 10 s"
}

# Waits for the window of $GAME_PID whose title matches REGEX to show, and gives it the focus;
# fails with WHAT when none shows within 10 s. await_window REGEX WHAT
await_window() {
  WID=""
  for _ in $(seq 100); do
    WID=$(xdotool search --onlyvisible --pid "$GAME_PID" --name "$1" 2>/dev/null |
      head -n 1) || true
    [ -n "$WID" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its window showed"
    sleep 0.1
  done
  [ -n "$WID" ] || fail "$2"
  xdotool windowfocus --sync "$WID"
}

# The display's size, and the window's as WIDTHxHEIGHT.
read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')
window_size() {
  xwininfo -id "$WID" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'
}
# Waits for the window to be SIZE (WIDTHxHEIGHT); fails with WHAT. await_size SIZE WHAT
await_size() {
  for _ in $(seq 50); do
    [ "$(window_size)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2: the window is $(window_size), not $1"
}

# Waits up to $1 seconds (default 10) for the game to end; EXIT_CODE is its exit code, or
# "timeout".
EXIT_CODE=""
wait_exit() {
  local limit=${1:-10}
  for _ in $(seq $((limit * 10))); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$GAME_PID" 2>/dev/null; then
    EXIT_CODE=timeout
    return
  fi
  EXIT_CODE=0
  wait "$GAME_PID" || EXIT_CODE=$?
  GAME_PID=""
}

# A window manager for the tests that need one (fullscreen): Xvfb has none.
WM_PID=""
start_window_manager() {
  command -v evilwm >/dev/null || fail "evilwm is not installed"
  evilwm -fn fixed >/dev/null 2>&1 &
  WM_PID=$!
  sleep 0.5
  kill -0 "$WM_PID" 2>/dev/null || fail "evilwm did not start"
}

keys() {
  xdotool key --delay 30 "$@"
  sleep 0.3
}

# Takes a screenshot of the window into $WORK/$1.png and lays the frame out on it.
SHOT=""
shot() {
  SHOT=$WORK/$1.png
  import -window "$WID" "$SHOT"
  convert "$SHOT" -depth 8 "rgb:$WORK/$1.rgb"
  read -r SHOT_W SHOT_H < <(identify -format '%w %h\n' "$SHOT")
  # The picture fills the side that binds, in the shape 4:3 (or 320:200), centred.
  local sw=4 sh=3
  [ "$ASPECT" = 1 ] || { sw=8; sh=5; }
  if ((SHOT_W * sh >= SHOT_H * sw)); then
    PIC_H=$SHOT_H
    PIC_W=$(((SHOT_H * sw + sh / 2) / sh))
  else
    PIC_W=$SHOT_W
    PIC_H=$(((SHOT_W * sh + sw / 2) / sw))
  fi
  PIC_X=$(((SHOT_W - PIC_W) / 2))
  PIC_Y=$(((SHOT_H - PIC_H) / 2))
}

# The window position of the centre of frame pixel (x, y).
window_x() { echo $((PIC_X + ((2 * $1 + 1) * PIC_W) / (2 * 320))); }
window_y() { echo $((PIC_Y + ((2 * $1 + 1) * PIC_H) / (2 * 200))); }

# The colour "R G B" at window position (x, y) of the last screenshot.
window_colour() {
  local offset=$((($2 * SHOT_W + $1) * 3))
  od -An -tu1 -j "$offset" -N 3 "${SHOT%.png}.rgb" | awk '{print $1, $2, $3}'
}

# The colour shown for frame pixel (x, y).
frame_colour() {
  window_colour "$(window_x "$1")" "$(window_y "$2")"
}

# Palette entries as the window shows them: each 6-bit component v as round(v * 255 / 63).
colour_of() {
  case $1 in
    0) echo "0 0 0" ;;
    9) echo "61 61 0" ;;
    11) echo "182 182 0" ;;
    29) echo "0 121 0" ;;
    30) echo "0 243 0" ;;
    34 | 36) echo "81 0 0" ;;
    35 | 37) echo "243 0 0" ;;
    *) fail "no colour known for entry $1" ;;
  esac
}

near() {  # near "R G B" "R G B": each component within 6
  local a b
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    ((d >= -6 && d <= 6)) || return 1
  done
}

# expect_entry WHAT X Y ENTRY: frame pixel (x, y) shows palette entry ENTRY.
expect_entry() {
  local got want
  got=$(frame_colour "$2" "$3")
  want=$(colour_of "$4")
  near "$got" "$want" || fail "$1: frame pixel ($2, $3) shows ($got), not entry $4 ($want) in $SHOT"
  echo "ok: $1"
}

# The frame rectangle x1..x2, y1..y2 (inclusive) as a crop geometry of the screenshot.
crop_of() {
  local left top right bottom
  left=$(window_x "$1")
  top=$(window_y "$2")
  right=$(window_x "$3")
  bottom=$(window_y "$4")
  echo "$((right - left + 1))x$((bottom - top + 1))+$left+$top"
}

# True when something not black shows in the frame rectangle x1..x2, y1..y2.
has_colour() {
  local m
  m=$(convert "$SHOT" -crop "$(crop_of "$@")" +repage -format '%[fx:maxima > 0.15]' info:)
  [ "$m" = 1 ]
}

# The first frame row, counted from y1, where something not black shows in the rectangle.
first_coloured_row() {
  local box y
  box=$(convert "$SHOT" -crop "$(crop_of "$@")" +repage -fuzz 15% -bordercolor black -border 1 \
    -format '%@' info:)
  y=${box##*+}
  echo $(((((y - 1) * 200) + PIC_H / 2) / PIC_H))
}

# Waits up to 5 s until frame pixel (x, y) shows palette entry ENTRY; the last screenshot stays.
await_entry() {
  local want
  want=$(colour_of "$4")
  for _ in $(seq 25); do
    shot "$1"
    near "$(frame_colour "$2" "$3")" "$want" && return 0
    sleep 0.2
  done
  fail "$1: frame pixel ($2, $3) never showed entry $4"
}

# Ten high-score records that any score beats (points -1), so the name dialog comes up.
write_beatable_table() {
  local i
  : >"$WORK/Kel.His"
  for i in $(seq 10); do
    head -c 26 /dev/zero >>"$WORK/Kel.His"
    printf '\377\377\377\377' >>"$WORK/Kel.His"
  done
}
