#!/usr/bin/env bash
# Records one of the test games by playing it in the window with xdotool:
#   tests/replays/record.sh GAME SCENARIO OUTDIR
# with the display in DISPLAY (an Xvfb will do). OUTDIR gets game.rec and the screenshots.
# Scenarios: pause, fullwell, escagain, cascade (a long game of random drops; keep it only if
# the cascade check passes on it).
set -euo pipefail
game=$(realpath "$1")
scenario=$2
out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Ten records of -1 points: any score earns a place, so the name dialog comes up.
beatable_table() {
  : >"$work/Kel.His"
  for _ in $(seq 10); do
    head -c 26 /dev/zero >>"$work/Kel.His"
    printf '\377\377\377\377' >>"$work/Kel.His"
  done
}
key() { xdotool key "$@"; sleep "0.$((RANDOM % 3))$((RANDOM % 10))"; }
# True once the name dialog (filled with entry 9, dark yellow) is up: frame pixel (160, 84) in
# the default 960x720 window.
name_dialog_up() {
  [ "$(import -window "$wid" -crop 1x1+481+303 -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}')" = "#3D3D00" ]
}
drop() { for _ in $(seq 16); do xdotool key space; sleep 0.02; done; sleep 0.9; }

case $scenario in
  fullwell | cascade) beatable_table ;;
esac
(cd "$work" && exec "$game" --record game.rec) &
pid=$!
for _ in $(seq 100); do
  wid=$(xdotool search --onlyvisible --pid "$pid" --name '^jewelwell$' 2>/dev/null | head -n 1) || true
  [ -n "${wid:-}" ] && break
  sleep 0.1
done
xdotool windowfocus --sync "$wid"
sleep 0.5

case $scenario in
  pause)
    key n; key j; key j; sleep 1.2; key Print
    key p; sleep 0.3; key Print; key x
    key n; key k; sleep 0.8; key Print
    key Escape; sleep 0.5; key Print; key e ;;
  fullwell)
    for _ in $(seq 12); do drop; done
    sleep 1; xdotool type --delay 80 'Full Well'; key Return; sleep 0.5; key Print; key e ;;
  escagain)
    key l; key l; key k; sleep 1; key Escape; sleep 0.4; key Print
    key a; sleep 0.6; key j; key space; key space; sleep 0.5; key Print
    key Escape; sleep 0.4; key e ;;
  cascade)
    for _ in $(seq 40); do
      sleep 0.8  # a cascade's pauses may still be running
      name_dialog_up && break
      for _ in $(seq $((RANDOM % 4))); do key j; done
      for _ in $(seq $((RANDOM % 4))); do key l; done
      [ $((RANDOM % 2)) = 0 ] && key k
      drop
    done
    sleep 1; xdotool type --delay 80 'Cascade'; key Return; sleep 0.5; key Print; key e ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac
wait "$pid"
mkdir -p "$out"
rm -f "$out"/*.png "$out"/game.rec
cp "$work"/game.rec "$work"/jewelwell-*.png "$out"/
echo "recorded $scenario into $out"
