#!/bin/sh
# Lists the functions of engine/ and game/ longer than N lines (default 120),
# longest first: "lines name file:line". Needs universal-ctags.
# A function that stays over the limit says why in a comment above it.
set -eu
cd "$(dirname "$0")/.."
limit=${1:-120}
ctags -R --languages=C++ --kinds-C++=f --fields=+ne -x --_xformat="%{end} %{line} %N %F" engine game |
  awk -v limit="$limit" '{ n = $1 - $2 + 1; if (n > limit) print n, $3, $4 ":" $2 }' | sort -rn | uniq
