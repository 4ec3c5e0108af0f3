# Installs the Debian packages that building, playing and testing need, when they are missing.
# Sourced by ./play, ./check and bench/run.

jewelwell_packages=(
  cmake make g++ clang libclang-rt-14-dev clang-format pkg-config
  libsdl2-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils imagemagick evilwm xfonts-base
  libx11-dev libxtst-dev
  dpkg-dev lintian appstream desktop-file-utils groff-base
)

jewelwell_install_missing() {
  local missing=() p
  for p in "${jewelwell_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local apt=(apt-get)
  [ "$(id -u)" -eq 0 ] || apt=(sudo apt-get)
  export DEBIAN_FRONTEND=noninteractive
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

jewelwell_build() {  # jewelwell_build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
