#!/bin/sh
# Builds the C libraries of the web build with emscripten, from the Debian
# source trees fetched by sources.sh, into BUILD_DIR/prefix. Each library is
# built once; a stamp holding its source version keeps it until that changes.
#   libs.sh BUILD_DIR [JOBS]
set -eu
out=$(realpath -m "${1:-build-web}")
jobs=${2:-8}
src="$out/src"
work="$out/libs"
prefix="$out/prefix"
mkdir -p "$work" "$prefix/lib" "$prefix/include"

fresh() {  # fresh NAME PKG: true when NAME is built from the fetched version of PKG
    [ -f "$prefix/$1.stamp" ] && [ "$(cat "$prefix/$1.stamp")" = "$(cat "$src/$2.done")" ]
}
stamp() { cp "$src/$2.done" "$prefix/$1.stamp"; }
quiet() {  # quiet LOG cmd...: run, show the log only on failure
    log=$1; shift
    "$@" > "$log" 2>&1 || { tail -n 60 "$log" >&2; echo "web: failed, see $log" >&2; exit 1; }
}

if ! fresh sdl2 libsdl2-dev; then
    # SDL carries its emscripten configuration (include/SDL_config_emscripten.h):
    # its sources compile without a configure step, which would try hundreds of
    # small programs through emcc one after the other.
    echo "web: building SDL2 with emscripten"
    rm -rf "$work/sdl2" && mkdir -p "$work/sdl2"
    sdl="$src/libsdl2-dev"
    for d in . atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file \
             filesystem/emscripten haptic haptic/dummy joystick joystick/emscripten joystick/virtual \
             loadso/dlopen locale locale/emscripten misc misc/emscripten power power/emscripten \
             render render/software render/opengles2 sensor sensor/dummy stdlib thread thread/generic \
             timer timer/unix video video/emscripten video/yuv2rgb libm; do
        ls "$sdl/src/$d"/*.c
    done > "$work/sdl2/sources.txt"
    # One object per source, named after its path, compiled JOBS at a time.
    sed -e "s|^$sdl/src/||" -e "s|^\./||" "$work/sdl2/sources.txt" |
        quiet "$work/sdl2.build.log" xargs -P "$jobs" -I{} sh -c \
            'emcc -O2 -c "$0/src/$1" -o "$2/$(echo "$1" | tr / _).o" -I"$0/include" -Wno-warn-absolute-paths' \
            "$sdl" {} "$work/sdl2"
    rm -f "$prefix/lib/libSDL2.a"
    emar rcs "$prefix/lib/libSDL2.a" "$work/sdl2"/*.o
    rm -rf "$prefix/include/SDL2" && mkdir -p "$prefix/include/SDL2"
    cp "$sdl"/include/*.h "$prefix/include/SDL2/"
    stamp sdl2 libsdl2-dev
fi

if ! fresh bullet libbullet-dev; then
    echo "web: building Bullet with emscripten"
    rm -rf "$work/bullet"
    quiet "$work/bullet.configure.log" emcmake cmake -S "$src/libbullet-dev" -B "$work/bullet" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF \
        -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
        -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON
    # Only the libraries the game links.
    quiet "$work/bullet.build.log" cmake --build "$work/bullet" -j "$jobs" \
        --target BulletDynamics BulletCollision LinearMath
    cp "$work/bullet/src/BulletDynamics/libBulletDynamics.a" \
       "$work/bullet/src/BulletCollision/libBulletCollision.a" \
       "$work/bullet/src/LinearMath/libLinearMath.a" "$prefix/lib/"
    rm -rf "$prefix/include/bullet" && mkdir -p "$prefix/include/bullet"
    (cd "$src/libbullet-dev/src" && find . \( -name "*.h" -o -name "*.hpp" \) -exec cp --parents {} "$prefix/include/bullet/" \;)
    stamp bullet libbullet-dev
fi

if ! fresh sqlite3 libsqlite3-dev; then
    # The source tree has no amalgamation: its own makefile writes one with the
    # host compiler and tclsh, and emscripten compiles that one file.
    echo "web: building SQLite with emscripten"
    rm -rf "$work/sqlite3" && mkdir -p "$work/sqlite3"
    (cd "$work/sqlite3" &&
        quiet "$work/sqlite3.configure.log" "$src/libsqlite3-dev/configure" --disable-tcl --disable-readline &&
        quiet "$work/sqlite3.amalgamation.log" make -j "$jobs" sqlite3.c)
    quiet "$work/sqlite3.build.log" emcc -O2 -c "$work/sqlite3/sqlite3.c" -o "$work/sqlite3/sqlite3.o" \
        -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0
    rm -f "$prefix/lib/libsqlite3.a"
    emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3/sqlite3.o"
    cp "$work/sqlite3/sqlite3.h" "$work/sqlite3/sqlite3ext.h" "$prefix/include/"
    stamp sqlite3 libsqlite3-dev
fi
