#!/bin/sh
# Installs the build into a temporary prefix, moves the prefix elsewhere and
# plays headless from there: the installed game finds its content beside
# itself, not in the source tree or at a path fixed at build time.
#   plays_from_prefix.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarnvale-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$tmp/stage" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install"; }
mv "$tmp/stage" "$tmp/moved"
p="$tmp/moved"
for f in bin/tarnvale share/tarnvale/content/heroes.json share/applications/com.kovalt.tarnvale.desktop \
         share/metainfo/com.kovalt.tarnvale.metainfo.xml share/icons/hicolor/48x48/apps/com.kovalt.tarnvale.png \
         share/icons/hicolor/256x256/apps/com.kovalt.tarnvale.png share/tarnvale/screenshots/main.png; do
    [ -e "$p/$f" ] || fail "$f is not installed"
done

# From another folder, with no hint in the environment.
cd /
unset TARNVALE_CONTENT || true
"$p/bin/tarnvale" --headless --max-seconds 3 --data-dir "$tmp/data" >"$tmp/run.log" 2>&1 ||
    { cat "$tmp/run.log"; fail "the installed game does not run"; }
"$p/bin/tarnvale" --version | grep -q '^tarnvale [0-9]' || fail "--version"

# It reads the installed content: damaged there, the game stops and names it.
echo '[' >"$p/share/tarnvale/content/heroes.json"
if "$p/bin/tarnvale" --headless --max-seconds 1 --data-dir "$tmp/data" >"$tmp/bad.log" 2>&1; then
    fail "a damaged installed catalogue went unnoticed: the game read other content"
fi
grep -q "$p/share/tarnvale/content/heroes.json" "$tmp/bad.log" || { cat "$tmp/bad.log"; fail "the message names another file"; }
echo "installed game plays from a moved prefix"
