#!/usr/bin/env bash
# What docs/packaging.md says the package holds is what the .deb holds: every file (dpkg-deb -c),
# the libraries of Depends, and Installed-Size within a tenth (dpkg-deb -f).
#   tests/package/contents_test.sh build-deb/jewelwell_VERSION_ARCH.deb [docs/packaging.md]
# In the document's table of what the package holds, a row's first cell names its files: full
# paths, several separated by ", ", with {a,b} and {1..5} as in the shell and MULTIARCH for the
# architecture's library folder name.
set -euo pipefail
deb=$1
doc=${2:-$(dirname "$0")/../../docs/packaging.md}
fail() { echo "package contents: $*" >&2; exit 1; }
command -v dpkg-deb >/dev/null || fail "dpkg-deb is not installed (dpkg)"
command -v dpkg-architecture >/dev/null || fail "dpkg-architecture is not installed (dpkg-dev)"
[ -f "$deb" ] || fail "no package $deb"
[ -f "$doc" ] || fail "no document $doc"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

# The files the document names, each on a line.
documented() {
  local cell path
  awk '/^## What the package holds/ { on = 1; next } on && /^## / { exit }
       on && /^\| *`?\// { split($0, cells, "|"); print cells[2] }' "$doc" |
    while IFS= read -r cell; do
      cell=${cell//\`/}
      while IFS= read -r path; do
        path=$(echo "$path" | sed 's/^ *//; s/ *$//')
        [ -n "$path" ] || continue
        [[ $path =~ ^[-/A-Za-z0-9._{},+]+$ ]] || fail "not a path in $doc: '$path'"
        # Only the braces of the path are expanded: the pattern above lets nothing else through.
        eval "printf '%s\n' $path"
      done < <(echo "$cell" | sed 's/, /\n/g')
    done | sed "s|MULTIARCH|$multiarch|" | sort
}
# The files (and links) the package holds, without the folders.
packaged() {
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | sort
}

listed=$(documented)
[ -n "$listed" ] || fail "$doc has no table of what the package holds"
held=$(packaged)
missing=$(comm -23 <(echo "$held") <(echo "$listed"))
extra=$(comm -13 <(echo "$held") <(echo "$listed"))
[ -z "$missing" ] || fail "$doc leaves out what the package holds: $(echo $missing)"
[ -z "$extra" ] || fail "$doc names what the package does not hold: $(echo $extra)"

# Depends: the same libraries, in any order, without their versions.
libraries() { sed 's/([^)]*)//g; s/\${[^}]*}//g' | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -v '^$' | sort; }
doc_depends=$(sed -n 's/^- Depends: //p' "$doc" | libraries)
deb_depends=$(dpkg-deb -f "$deb" Depends | libraries)
[ -n "$doc_depends" ] || fail "$doc has no line '- Depends: ...'"
[ "$doc_depends" = "$deb_depends" ] ||
  fail "$doc gives Depends: $(echo $doc_depends), the package: $(echo $deb_depends)"

# Installed-Size: the document's figure within a tenth of the package's.
doc_size=$(sed -n 's/^- Installed-Size: about \([0-9]*\) KB.*/\1/p' "$doc")
deb_size=$(dpkg-deb -f "$deb" Installed-Size)
[ -n "$doc_size" ] || fail "$doc has no line '- Installed-Size: about N KB'"
((doc_size * 10 >= deb_size * 9 && doc_size * 10 <= deb_size * 11)) ||
  fail "$doc gives Installed-Size about $doc_size KB, the package $deb_size KB"
echo "package contents: the $(echo "$held" | wc -l) files, Depends and Installed-Size ($deb_size KB) are as $doc says"
