# Installs the Debian packages that building, playing and testing need, when they are missing.
# Sourced by ./play (the game's own packages only), ./check and bench/run (all of them).

# What building and running the game and its picture tool needs.
jewelwell_play_packages=(
  cmake make g++ pkg-config libsdl2-dev libpng-dev libx11-dev
)
# What the tests, the sanitizer and fuzz builds, the benchmarks and the window tests add.
jewelwell_check_packages=(
  clang libclang-rt-14-dev clang-format libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils imagemagick evilwm xfonts-base
  libx11-dev libxtst-dev
  dpkg-dev lintian appstream desktop-file-utils groff-base
  man-db autopkgtest diffoscope-minimal xauth
  firefox-esr git
  webkit2gtk-driver libwebkit2gtk-4.1-0
)

# What the Windows build (./windows) adds: the cross compiler, wine64 to run Windows programs
# (the picture generator, the tests), dpkg-dev to unpack Debian's sources, zip for the zip.
jewelwell_windows_packages=(
  g++-mingw-w64-x86-64-posix wine64 dpkg-dev zip
)

jewelwell_install_missing() {  # jewelwell_install_missing [play|check|web ...]: default play check
  local sets=("$@") wanted=() missing=() p set
  [ ${#sets[@]} -gt 0 ] || sets=(play check)
  for set in "${sets[@]}"; do
    case $set in
      play) wanted+=("${jewelwell_play_packages[@]}") ;;
      check) wanted+=("${jewelwell_play_packages[@]}" "${jewelwell_check_packages[@]}") ;;
      web) wanted+=("${jewelwell_play_packages[@]}" "${jewelwell_web_packages[@]}") ;;
      windows) wanted+=(cmake make "${jewelwell_windows_packages[@]}") ;;
      *) echo "jewelwell_install_missing: no package set '$set'" >&2; return 2 ;;
    esac
  done
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # node and npm for the page tests: Debian's where npm is missing (a fresh Debian 12); where
  # it is there (from its own repository, whose node Debian's npm conflicts with), neither.
  if [[ " ${sets[*]} " == *" web "* ]] && ! command -v npm >/dev/null; then
    missing+=(nodejs npm)
  fi
  [ ${#missing[@]} -eq 0 ] && return 0
  # A package named by two sets is asked for once.
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
  echo "Installing: ${missing[*]}"
  jewelwell_apt_get update -qq
  local ssh_was_there=0
  [ ! -e "$HOME/.ssh" ] || ssh_was_there=1
  jewelwell_apt_get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
  # On a machine without systemd, the browsers bring it in, and its install makes an empty
  # ~/.ssh for root (its provisioning of login keys): one made by this install, and still
  # empty, goes again, so that the home folder is left as it was found.
  if [ "$ssh_was_there" = 0 ] && [ -d "$HOME/.ssh" ] && [ -z "$(ls -A "$HOME/.ssh")" ]; then
    rmdir "$HOME/.ssh" 2>/dev/null || true
  fi
}

# apt-get (through sudo when not root) that waits up to 300 s for another apt or dpkg to finish:
# DPkg::Lock::Timeout for the dpkg lock; update, which takes the lists lock and waits for none,
# tries again while that lock is held.
jewelwell_apt_get() {  # jewelwell_apt_get ARGS...
  local apt=(apt-get -o DPkg::Lock::Timeout=300) err try
  [ "$(id -u)" -eq 0 ] || apt=(sudo "${apt[@]}")
  export DEBIAN_FRONTEND=noninteractive
  [ "$1" = update ] || { "${apt[@]}" "$@"; return; }
  for try in $(seq 60); do
    err=$("${apt[@]}" "$@" 2>&1 >/dev/null) && return 0
    grep -q 'Could not get lock' <<<"$err" || break
    [ "$try" -gt 1 ] || echo "waiting for another apt-get to finish" >&2
    sleep 5
  done
  echo "$err" >&2
  return 1
}

jewelwell_build() {  # jewelwell_build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# At most eight jobs at once: the machine is shared.
jewelwell_jobs() {
  local n
  n=$(nproc)
  echo $((n < 8 ? n : 8))
}

# The Windows build in DIR: the libraries from Debian's sources in DIR/prefix (made once), then
# the game in DIR/game (cmake/mingw-w64.cmake).
jewelwell_build_windows() {  # jewelwell_build_windows DIR [cmake options...]
  local dir=$1
  shift
  scripts/windows_prefix.sh "$dir/debian" "$dir/prefix"
  cmake -S . -B "$dir/game" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DJEWELWELL_WINDOWS_PREFIX="$PWD/$dir/prefix" -DCMAKE_BUILD_TYPE=Release \
    -DJEWELWELL_BENCH=OFF "$@" >/dev/null
  cmake --build "$dir/game" -j "$(jewelwell_jobs)"
}

# The web site and its browser tests: emscripten, esbuild to minify the page, Chromium, and
# python3 to serve the site (./web, ./check), and node and npm where npm is missing (see
# jewelwell_install_missing).
jewelwell_web_packages=(emscripten esbuild chromium python3)

jewelwell_build_web() {  # jewelwell_build_web DIR PICTURES_DIR
  local dir=$1 pictures=$2
  # emcc's JS optimizer needs Debian's acorn module.
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DJEWELWELL_PICTURES_DIR="$pictures" \
    >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# What building the Debian package needs: dpkg-dev to read debian/control, then its
# Build-Depends (debhelper, cmake, the libraries), installed by apt from debian/control itself.
jewelwell_install_build_deps() {  # jewelwell_install_build_deps SOURCE_DIR
  local apt=(apt-get)
  [ "$(id -u)" -eq 0 ] || apt=(sudo apt-get)
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg-query -W -f='${Status}' dpkg-dev 2>/dev/null | grep -q "install ok installed"; then
    echo "Installing: dpkg-dev"
    "${apt[@]}" update -qq
    "${apt[@]}" install -y -qq --no-install-recommends dpkg-dev </dev/null
  fi
  (cd "$1" && dpkg-checkbuilddeps >/dev/null 2>&1) && return 0
  echo "Installing the build dependencies of $1/debian/control"
  "${apt[@]}" update -qq
  "${apt[@]}" build-dep -y -qq --no-install-recommends "$(realpath "$1")" </dev/null
}
