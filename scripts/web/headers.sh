#!/bin/sh
# Links the header-only libraries the game uses (from their Debian -dev
# packages) into BUILD_DIR/include, so emscripten sees those and nothing else
# of the system's /usr/include.
#   headers.sh BUILD_DIR
set -eu
out=$(realpath -m "${1:-build-web}")/include
mkdir -p "$out"
for dir in glm nlohmann stb CLI; do
    [ -d "/usr/include/$dir" ] || { echo "web: /usr/include/$dir is missing (run make deps)" >&2; exit 1; }
    ln -sfn "/usr/include/$dir" "$out/$dir"
done
