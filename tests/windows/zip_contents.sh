#!/usr/bin/env bash
# The Windows zip holds exactly the two programs, the five pictures, the licences and the
# README, all in one folder, and the programs need no DLL beyond Windows' own.
#   zip_contents.sh ZIP
set -euo pipefail
zip=$(realpath "$1")
top=$(basename "$zip" .zip)
work=$(mktemp -d "${TMPDIR:-/tmp}/jewelwell-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
expected="LICENSE.txt README.txt jewelwell-pic.exe jewelwell.exe
licences/SDL2.txt licences/gcc-runtime.txt licences/libpng.txt licences/mingw-w64-runtime.txt
licences/zlib.txt pictures/back1.pic pictures/back2.pic pictures/back3.pic pictures/back4.pic
pictures/back5.pic"
listed=$(cmake -E tar tf "$zip" | sed "s|^$top/||" | sort | tr '\n' ' ')
if [ "$listed" != "$(echo $expected | tr ' ' '\n' | sort | tr '\n' ' ')" ]; then
  echo "FAIL: $zip holds: $listed"
  exit 1
fi
(cd "$work" && cmake -E tar xf "$zip")
# Windows' own DLLs only: no runtime of the compiler's, no SDL2.dll or libpng.
for program in jewelwell.exe jewelwell-pic.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$work/$top/$program" | awk '/DLL Name:/ {print $3}' | sort -u)
  for dll in $dlls; do
    case ${dll,,} in
      kernel32.dll | user32.dll | gdi32.dll | winmm.dll | imm32.dll | ole32.dll | oleaut32.dll | \
        version.dll | advapi32.dll | setupapi.dll | shell32.dll | msvcrt.dll | dinput8.dll | \
        api-ms-win-*) ;;
      *) echo "FAIL: $program needs $dll, which the zip does not hold"; exit 1 ;;
    esac
  done
done
echo "ok: $(basename "$zip"): the programs (no DLL of their own), the pictures, the licences, the README"
