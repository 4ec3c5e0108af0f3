#!/usr/bin/env bash
# Builds zlib, libpng, SDL2 (and GoogleTest for the tests) for Windows from Debian's own source packages into PREFIX, once:
# a later run with the same source versions finds PREFIX made and does nothing. The sources are
# fetched with apt-get source through a private apt configuration under WORK (a deb-src line for
# the machine's own mirror), so the system's apt sources stay as they are.
#   scripts/windows_prefix.sh WORK PREFIX
set -euo pipefail
work=$(realpath -m "$1")
prefix=$(realpath -m "$2")
here=$(cd "$(dirname "$0")/.." && pwd)
packages=(zlib libpng1.6 libsdl2 googletest)
host=x86_64-w64-mingw32
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
# The same bytes wherever the tree is: no folder of this machine's in the libraries (the file
# names of SDL's asserts).
same_bytes="-ffile-prefix-map=$work=."

# The mirror of the machine's own deb lines (deb822 or one-line), Debian's by default.
mirror() {
  local uri
  uri=$(grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' |
    grep -v security | head -n1 || true)
  [ -n "$uri" ] || uri=$(grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
    sed 's/\[[^]]*\]//' | awk '{print $2}' | grep -v security | head -n1 || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

apt_private=()
fetch_sources() {
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/sources"
  local suite
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(mirror) $suite main" \
    >"$work/apt/sources.list"
  apt_private=(-o Dir::Etc::sourcelist="$work/apt/sources.list" -o Dir::Etc::sourceparts=-
    -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache"
    -o APT::Sandbox::User=root)
  apt-get "${apt_private[@]}" update -qq
}

# The version apt would fetch of a source package.
source_version() {
  apt-cache "${apt_private[@]}" showsrc "$1" | awk '/^Version:/ {print $2; exit}'
}

# Unpacks the source package, with Debian's patches applied, into $work/sources/NAME-VERSION.
unpack() {
  local name=$1 version=$2 tree="$work/sources/$1-$2"
  [ -d "$tree" ] && { echo "$tree"; return; }
  (cd "$work/sources" && apt-get "${apt_private[@]}" source --download-only -qq "$name=$version" \
    >/dev/null 2>&1 && dpkg-source --no-check -x "$(ls "${name}_${version#*:}.dsc")" "$tree" >/dev/null)
  echo "$tree"
}

cmake_cross() {  # cmake_cross SOURCE BUILD [options...]
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
    -DJEWELWELL_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR= \
    -DCMAKE_C_FLAGS="$same_bytes" -DCMAKE_CXX_FLAGS="$same_bytes" "$@" >/dev/null
  cmake --build "$build" -j "$jobs" >/dev/null
  cmake --install "$build" >/dev/null
}

build_zlib() {  # its library's C files, as its own makefiles build them
  local objects=() file
  mkdir -p "$work/build/zlib"
  for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
    inflate inftrees trees uncompr zutil; do
    $host-gcc-posix -O2 $same_bytes -c "$1/$file.c" -o "$work/build/zlib/$file.o"
    objects+=("$work/build/zlib/$file.o")
  done
  mkdir -p "$prefix/lib" "$prefix/include"
  $host-ar rcsD "$prefix/lib/libz.a" "${objects[@]}"
  install -m 644 -t "$prefix/include" "$1/zlib.h" "$1/zconf.h"
}

build_libpng() {
  cmake_cross "$1" "$work/build/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_libsdl2() {
  cmake_cross "$1" "$work/build/sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL2_DISABLE_SDL2MAIN=OFF -DSDL_STATIC_PIC=OFF
}

# GoogleTest, for the unit tests that ./check runs under wine.
build_googletest() {
  cmake_cross "$1" "$work/build/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=OFF
}

fetch_sources
stamp="flags $same_bytes"$'\n'
for name in "${packages[@]}"; do stamp+="$name $(source_version "$name")"$'\n'; done
if [ -f "$prefix/sources" ] && [ "$(cat "$prefix/sources")" = "${stamp%$'\n'}" ]; then
  exit 0
fi
rm -rf "$prefix" "$work/build"
for name in "${packages[@]}"; do
  version=$(source_version "$name")
  echo "building $name $version for Windows"
  tree=$(unpack "$name" "$version")
  "build_${name%1.6}" "$tree"
done
printf '%s' "${stamp%$'\n'}" >"$prefix/sources"
