#!/bin/sh
# Fetches the Debian source packages of the C libraries the web build compiles
# with emscripten (SDL2, Bullet, SQLite), at the versions installed for the
# native build. The deb-src lines are derived from the machine's own apt
# sources into a private apt configuration under the build folder, so the
# system's configuration is left untouched and no archive is named here.
#   sources.sh BUILD_DIR        -> BUILD_DIR/src/<package>/ (unpacked trees)
set -eu
out=$(realpath -m "${1:-build-web}")
apt="$out/apt"
src="$out/src"
mkdir -p "$apt/etc/sources.list.d" "$apt/etc/preferences.d" "$apt/lists/partial" \
         "$apt/cache/archives/partial" "$src"

# The installed -dev package gives the version; its source package is fetched.
pkgs="libsdl2-dev libbullet-dev libsqlite3-dev"

need=""
for p in $pkgs; do
    v=$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null) || { echo "web: $p is not installed (run make deps first)" >&2; exit 1; }
    [ -f "$src/$p.done" ] && [ "$(cat "$src/$p.done")" = "$v" ] || need="$need $p=$v"
done
[ -z "$need" ] && exit 0

# deb-src twins of every configured source: deb822 files and the one-line format.
: > "$apt/etc/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" > "$apt/etc/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -e 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$f" >> "$apt/etc/sources.list"
done

set -- -o Dir::Etc::SourceList="$apt/etc/sources.list" \
       -o Dir::Etc::SourceParts="$apt/etc/sources.list.d" \
       -o Dir::Etc::PreferencesParts="$apt/etc/preferences.d" \
       -o Dir::State::Lists="$apt/lists" \
       -o Dir::Cache="$apt/cache" \
       -o APT::Sandbox::User=root
echo "web: updating the private source lists"
apt-get "$@" -qq update
for pv in $need; do
    p=${pv%%=*}; v=${pv#*=}
    echo "web: fetching the source of $p $v"
    rm -rf "$src/$p" && mkdir -p "$src/$p.tmp"
    (cd "$src/$p.tmp" && apt-get "$@" -qq source "$pv" > ../"$p".log 2>&1) || { cat "$src/$p.log" >&2; exit 1; }
    # The unpacked tree is the one directory apt-get source left.
    tree=$(find "$src/$p.tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    mv "$tree" "$src/$p" && rm -rf "$src/$p.tmp"
    echo "$v" > "$src/$p.done"
done
