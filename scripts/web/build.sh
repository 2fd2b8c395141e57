#!/bin/sh
# make web: the game as a web page in BUILD_DIR (index.html, tarnvale.js,
# tarnvale.wasm, tarnvale.data and the page's own files). The Debian sources
# and the libraries built from them stay cached in BUILD_DIR, so a second run
# compiles only the game.
#   build.sh BUILD_DIR [JOBS]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-build-web}")
jobs=${2:-8}
mkdir -p "$out"
# Debian ships emscripten with a frozen, prebuilt cache (its libc, libc++).
# Debian's emscripten runs its JavaScript tools with Debian's node modules;
# a node from elsewhere does not look there by itself.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs:/usr/lib/nodejs"

sh "$root/scripts/web/sources.sh" "$out"
sh "$root/scripts/web/libs.sh" "$out" "$jobs"
sh "$root/scripts/web/headers.sh" "$out"

if [ ! -f "$out/game/CMakeCache.txt" ]; then
    echo "web: configuring the game"
    emcmake cmake -S "$root/web" -B "$out/game" -DCMAKE_BUILD_TYPE=Release \
        -DTV_WEB_PREFIX="$out/prefix" -DTV_WEB_HEADERS="$out/include" -DTV_WEB_OUT="$out" \
        > "$out/game.configure.log" 2>&1 || { cat "$out/game.configure.log"; exit 1; }
fi
cmake --build "$out/game" -j "$jobs"
cp "$root"/web/page/* "$out/"
node "$root/web/icon.js" "$out" 192 512
echo "web: the page is in $out (make web-serve serves it)"
