#!/usr/bin/env bash
# A recorded game replayed by the Windows program: every snapshot comes back exactly, and the
# high-score table it leaves is the same bytes as the Linux program's (when one is given).
#   replay_test.sh FOLDER GAME.EXE [LINUX_GAME]
set -euo pipefail
folder=$1 exe=$2 linux=${3:-}
wine=$(dirname "$0")/../../scripts/wine_run
work=$(mktemp -d "${TMPDIR:-/tmp}/jewelwell-windows-replay.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The console's lines end in CR LF on Windows, as its text does.
(cd "$folder" && "$wine" "$exe" --replay game.rec --headless --verify) | tr -d '\r' >"$work/windows.out"
cat "$work/windows.out"
[ -n "$linux" ] || exit 0
# The same game played in a folder of its own by each program (--in-place, so the table it
# leaves stays: the script without its file lines and snapshots, the folder holding the
# pictures each build made), which must leave the same files, byte for byte.
for side in windows linux; do
  mkdir "$work/$side"
  grep -v -e '^file ' -e '^snap ' "$folder/game.rec" >"$work/$side/game.rec"
done
cp "$(dirname "$exe")"/pictures/*.pic "$work/windows/"
cp "$(dirname "$linux")"/pictures/*.pic "$work/linux/"
(cd "$work/windows" && "$wine" "$exe" --replay game.rec --headless --in-place --quiet)
(cd "$work/linux" && "$linux" --replay game.rec --headless --in-place --quiet)
"$linux" --replay "$folder/game.rec" --headless >"$work/linux.out"
cmp "$work/windows.out" "$work/linux.out" || { echo "FAIL: the games' lines differ"; exit 1; }
[ -f "$work/linux/Kel.His" ] || { echo "FAIL: the Linux replay left no table"; exit 1; }
for file in "$work/linux"/*; do
  name=$(basename "$file")
  cmp "$file" "$work/windows/$name" || { echo "FAIL: $name differs from Linux's"; exit 1; }
done
[ "$(ls "$work/windows")" = "$(ls "$work/linux")" ] || { echo "FAIL: other files"; exit 1; }
echo "ok: the same snapshots, games, pictures and table as on Linux"
