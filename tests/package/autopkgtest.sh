#!/usr/bin/env bash
# Runs debian/tests on this machine with autopkgtest's null runner: it installs the built
# packages (and the tests' Depends) system-wide, runs each test, and this script removes the
# package again however the tests end. Needs root; ./check runs it only as root.
#   tests/package/autopkgtest.sh build-deb/jewelwell_VERSION.dsc build-deb/jewelwell_VERSION_ARCH.deb
set -euo pipefail
dsc=$(realpath "$1")
deb=$(realpath "$2")
fail() { echo "autopkgtest: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root: the null runner installs the package"
if dpkg-query -W -f='${Status}' jewelwell 2>/dev/null | grep -q "installed"; then
  fail "jewelwell is installed already; remove it first, this test does not replace it"
fi
work=$(mktemp -d)
cleanup() {
  if dpkg-query -W -f='${Status}' jewelwell 2>/dev/null | grep -q "installed"; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq jewelwell >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

code=0
autopkgtest --output-dir "$work/out" "$dsc" "$deb" -- null >"$work/log" 2>&1 || code=$?
# The summary: one line per test, "NAME PASS" or "NAME FAIL why".
cat "$work/out/summary" 2>/dev/null || true
if [ "$code" != 0 ]; then
  cat "$work/log"
  fail "exit code $code"
fi
