#!/usr/bin/env bash
# Installs the package as a player would, plays from another folder, removes it, and checks that
# nothing of it is left: tests/package/round_trip.sh build-deb/jewelwell_VERSION_ARCH.deb
# Needs root (it really installs); ./check runs it only as root.
set -euo pipefail
deb=$(realpath "$1")
source_dir=$(realpath "$(dirname "$0")/../..")
fail() { echo "round trip: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root to install the package"
if dpkg-query -W -f='${Status}' jewelwell 2>/dev/null | grep -q "installed"; then
  fail "jewelwell is installed already; remove it first, this test does not replace it"
fi
work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then apt-get -o DPkg::Lock::Timeout=300 remove -y -qq jewelwell >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "$deb" </dev/null >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install $deb failed"; }
installed=1
dpkg -L jewelwell >"$work/files"

# The commands are found where Debian's games are, from any folder.
cd "$work"
PATH=/usr/local/bin:/usr/bin:/bin:/usr/games
version=$(dpkg-deb -f "$deb" Version)
[ "$(jewelwell --version)" = "jewelwell $version" ] || fail "jewelwell --version: $(jewelwell --version)"
[ "$(command -v jewelwell)" = /usr/games/jewelwell ] || fail "jewelwell is not in /usr/games"
jewelwell-pic check /usr/share/games/jewelwell/back1.pic >/dev/null || fail "jewelwell-pic check failed"
man -w jewelwell | grep -q '/usr/share/man/man6/jewelwell.6.gz' || fail "man jewelwell not found"
man -w jewelwell-pic | grep -q '/usr/share/man/man1/jewelwell-pic.1.gz' || fail "no man jewelwell-pic"
man -w jewelwell-replay | grep -q '/usr/share/man/man5/jewelwell-replay.5.gz' ||
  fail "no man jewelwell-replay"
[ "$(jewelwell-pic --version)" = "jewelwell-pic $version" ] ||
  fail "jewelwell-pic --version: $(jewelwell-pic --version)"

# A recorded game replays headless here, to exactly its snapshot.
cp "$source_dir"/tests/replays/cascade/* "$work/"
jewelwell --replay game.rec --headless --verify || fail "the installed game did not replay the cascade"

# Without a display, the window game still makes the player's folder with the pictures in it.
home="$work/home"
mkdir "$home"
HOME="$home" XDG_DATA_HOME= DISPLAY= WAYLAND_DISPLAY= jewelwell >/dev/null 2>&1 || true
for n in 1 2 3 4 5; do
  cmp -s "$home/.local/share/jewelwell/back$n.pic" /usr/share/games/jewelwell/back$n.pic ||
    fail "the play folder did not get back$n.pic"
done

apt-get -o DPkg::Lock::Timeout=300 remove -y -qq jewelwell </dev/null >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get remove jewelwell failed"; }
installed=0
left=()
while read -r path; do
  # Shared folders (/usr/share/icons/...) stay; a file, link or folder of our own must go.
  [ -d "$path" ] && [[ "$path" != */jewelwell ]] && continue
  [ -e "$path" ] || [ -L "$path" ] && left+=("$path")
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left behind after apt-get remove: ${left[*]}"
echo "round trip: installed, played, removed; $(wc -l <"$work/files") paths checked"
