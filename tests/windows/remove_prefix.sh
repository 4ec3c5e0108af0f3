#!/usr/bin/env bash
# Stops the wine server of a wine prefix and removes the prefix.
set -euo pipefail
prefix=$1
[ -d "$prefix" ] || exit 0
WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
rm -rf "$prefix"
