#!/usr/bin/env bash
# ./web with its port taken says so in one line naming the port and JEWELWELL_WEB_PORT, and
# exits 1 before building anything.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 -c 'import socket, time; s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(); print(s.getsockname()[1], flush=True); time.sleep(60)' >"${TMPDIR:-/tmp}/jewelwell-port.$$" &
holder=$!
trap 'kill $holder 2>/dev/null; rm -f "${TMPDIR:-/tmp}/jewelwell-port.$$"' EXIT
for _ in $(seq 50); do [ -s "${TMPDIR:-/tmp}/jewelwell-port.$$" ] && break; sleep 0.1; done
port=$(cat "${TMPDIR:-/tmp}/jewelwell-port.$$")
status=0
out=$(JEWELWELL_WEB_PORT=$port timeout 60 ./web 2>&1) || status=$?
lines=$(printf '%s\n' "$out" | wc -l)
if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q "port $port " <<<"$out" ||
  ! grep -q JEWELWELL_WEB_PORT <<<"$out"; then
  echo "FAIL: ./web with port $port taken: exit $status, $lines lines:"
  printf '%s\n' "$out"
  exit 1
fi
echo "ok: $out"
