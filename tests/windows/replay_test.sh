#!/usr/bin/env bash
# A recorded game replayed by the Windows program under wine and by the Linux program: the same
# snapshots, games and table, byte for byte. A folder that holds its snapshots (tests/replays)
# is also replayed with --verify against them.
#   replay_test.sh FOLDER GAME.EXE [LINUX_GAME]
set -euo pipefail
folder=$1 exe=$2 linux=${3:-}
wine=$(dirname "$0")/../../scripts/wine_run
work=$(mktemp -d "${TMPDIR:-/tmp}/jewelwell-windows-replay.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

if compgen -G "$folder/*.png" >/dev/null; then
  (cd "$folder" && "$wine" "$exe" --replay game.rec --headless --verify >/dev/null)
  echo "ok: every snapshot of $(basename "$folder") comes back exactly"
fi
if [ -z "$linux" ]; then
  echo "no Linux program given (JEWELWELL_LINUX_GAME): not compared with Linux"
  exit 0
fi

# Each program replays the script in a folder of its own, where its snapshots are written
# (the pictures the script names come from each build's own, which must be those). The
# console's lines end in CR LF on Windows, as its text does there.
mkdir "$work/windows" "$work/linux"
cp "$folder/game.rec" "$work/windows/"
cp "$folder/game.rec" "$work/linux/"
(cd "$work/windows" && "$wine" "$exe" --replay game.rec --headless) | tr -d '\r' >"$work/windows.out"
(cd "$work/linux" && "$linux" --replay game.rec --headless) >"$work/linux.out"
cmp "$work/windows.out" "$work/linux.out" || fail "the games' lines differ"
[ "$(ls "$work/windows")" = "$(ls "$work/linux")" ] || fail "other snapshots: $(ls "$work/windows")"
for file in "$work/linux"/*; do
  cmp "$file" "$work/windows/$(basename "$file")" || fail "$(basename "$file") differs"
done
echo "ok: the same games and $(($(ls "$work/linux" | wc -l) - 1)) snapshots as on Linux"

# And in a folder set up as the script's file lines say (the table's bytes, the pictures by
# their names), played there (--in-place), so the table each leaves stays to be compared.
for side in windows linux; do
  mkdir "$work/$side-table"
  while read -r _ name how value _; do
    case $how in
      bytes) perl -e 'print pack("H*", $ARGV[0])' "$value" >"$work/$side-table/$name" ;;
      crc32)
        game=$([ $side = windows ] && echo "$exe" || echo "$linux")
        cp "$(dirname "$game")/pictures/$name" "$work/$side-table/"
        ;;
    esac
  done < <(grep '^file ' "$folder/game.rec")
  grep -v -e '^file ' -e '^snap ' "$folder/game.rec" >"$work/$side-table/game.rec"
done
(cd "$work/windows-table" && "$wine" "$exe" --replay game.rec --headless --in-place --quiet)
(cd "$work/linux-table" && "$linux" --replay game.rec --headless --in-place --quiet)
[ -f "$work/linux-table/Kel.His" ] || fail "the Linux replay left no table"
[ "$(ls "$work/windows-table")" = "$(ls "$work/linux-table")" ] || fail "other files"
for file in "$work/linux-table"/*; do
  cmp "$file" "$work/windows-table/$(basename "$file")" || fail "$(basename "$file") differs"
done
echo "ok: the same table as on Linux, byte for byte"
