#!/usr/bin/env bash
# Stops the wine server of a wine prefix (found through the prefix's own TMPDIR, as
# scripts/wine_run sets it) and removes the prefix.
set -euo pipefail
prefix=$1
[ -d "$prefix" ] || exit 0
WINEPREFIX=$prefix TMPDIR=$prefix/unix-tmp /usr/lib/wine/wineserver -k 2>/dev/null || true
rm -rf "$prefix"
