#!/bin/sh
# The performance goals, each measured and printed beside its goal:
#
#   scripts/bench-goals.sh [BUILD_DIR]
#
# Instruction counts come from callgrind (scripts/bench-count.sh) and do not
# move with the machine; times do, so the CPU and its clock are printed with
# them and a busy machine's figures say so (the load average is printed too).
# The windowed figures need a display: without DISPLAY a private Xvfb is
# started for them (and stopped after), and without Xvfb they are skipped.
set -eu
build=${1:-build}
out=$(mktemp -d "${TMPDIR:-/tmp}/tv-goals.XXXXXX")
xvfb=""
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$out"
}
trap cleanup EXIT

# key=value of the first line of $1 that has the key
field() { tr ' ' '\n' <"$1" | awk -F= -v k="$2" '$1 == k { print $2; exit }'; }
lineOf() { grep -E "$2" "$1" | head -n 1 >"$out/line" || true; }

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
mhz=$(awk -F': ' '/^cpu MHz/ { printf "%.0f", $2; exit }' /proc/cpuinfo)
cores=$(nproc)
echo "goals: measuring on $cpu at $mhz MHz, $cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

# ---- the fight, headless: times and allocations ------------------------------
"$build/bench_fight" --enemies 30,100,200 --frames 600 >"$out/fight" 2>&1 || { cat "$out/fight" >&2; exit 1; }
cat "$out/fight"
get() { lineOf "$out/$1" "$2"; field "$out/line" "$3"; }
ms30=$(get fight '^enemies=30 ' ms_per_frame)
ms200=$(get fight '^enemies=200 ' ms_per_frame)
a30=$(get fight '^enemies=30 ' allocs_per_frame)
a100=$(get fight '^enemies=100 ' allocs_per_frame)
a200=$(get fight '^enemies=200 ' allocs_per_frame)

# ---- instructions: the fight and a headless start ----------------------------
sh "$(dirname "$0")/bench-count.sh" "$build" >"$out/count" || exit 1
cat "$out/count"
ir30=$(awk -F= '/^count enemies=30 / { print $3; exit }' "$out/count")
irRatio=$(awk -F= '/^count ratio 200\/30=/ { print $2; exit }' "$out/count")
irStart=$(awk -F= '/^count startup_instructions=/ { print $2; exit }' "$out/count")

# ---- start-up wall time: the median of 11 headless starts --------------------
i=0
: >"$out/starts"
while [ $i -lt 11 ]; do
    t0=$(date +%s%N)
    "$build/tarnvale" --headless --max-seconds 0.02 >/dev/null 2>&1
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000)) >>"$out/starts"
    i=$((i + 1))
done
startMs=$(sort -n "$out/starts" | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }')
echo "startup wall ms (11 runs): $(sort -n "$out/starts" | awk '{ printf "%s%.1f", (NR > 1 ? " " : ""), $1 / 1000 }')"

# ---- windowed: triangles, the software-GL frame, memory over a bare window ---
windowed=yes
if [ -z "${DISPLAY:-}" ]; then
    if command -v Xvfb >/dev/null; then
        Xvfb -displayfd 3 -screen 0 1280x1024x24 3>"$out/display" >/dev/null 2>&1 &
        xvfb=$!
        n=0
        while [ ! -s "$out/display" ] && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
        if [ -s "$out/display" ]; then DISPLAY=:$(cat "$out/display"); export DISPLAY; else windowed=""; fi
    else
        windowed=""
    fi
fi
if [ -n "$windowed" ]; then
    "$build/bench_window" --bare >"$out/bare" 2>&1 || { cat "$out/bare" >&2; windowed=""; }
fi
if [ -n "$windowed" ]; then
    "$build/bench_window" --enemies 30 --frames 300 >"$out/window" 2>&1 || { cat "$out/window" >&2; windowed=""; }
fi
if [ -n "$windowed" ]; then
    cat "$out/bare" "$out/window"
    bareMb=$(get bare 'bare' peak_rss_mb)
    gameMb=$(get window '^window enemies' peak_rss_mb)
    tris=$(get window '^window enemies' triangles)
    shadowTris=$(get window '^window enemies' shadow_triangles)
    frameMs=$(get window '^window enemies' frame_ms_median)
    renderer=$(DISPLAY=$DISPLAY glxinfo -B 2>/dev/null | awk -F': ' '/OpenGL renderer/ { print $2; exit }' || true)
fi

# ---- the table ---------------------------------------------------------------
row() {  # measure, value, goal text, met (yes/no/-)
    printf '| %-60s | %-22s | %-10s | %-4s |\n' "$1" "$2" "$3" "$4"
}
le() { awk -v a="$1" -v b="$2" 'BEGIN { print (a + 0 <= b + 0) ? "met" : "not" }'; }
echo
echo "goals (times on $cpu at $mhz MHz, load average $(cut -d' ' -f1 /proc/loadavg)):"
row "measure" "now" "goal" "met"
row "instructions per frame, 30 enemies" "$ir30" "<= 1400000" "$(le "$ir30" 1400000)"
row "instructions per frame, 200 / 30" "$irRatio" "<= 6.5" "$(le "$irRatio" 6.5)"
tRatio=$(awk -v a="$ms200" -v b="$ms30" 'BEGIN { printf "%.2f", a / b }')
row "time per frame, 200 / 30 (thread CPU, $ms200 / $ms30 ms)" "$tRatio" "<= 7" "$(le "$tRatio" 7)"
for n in 30 100 200; do
    eval "a=\$a$n"
    row "allocations per frame after warm-up, $n enemies" "$a" "0" "$(le "$a" 0)"
done
row "start-up instructions, headless --max-seconds 0.02" "$irStart" "<= 120000000" "$(le "$irStart" 120000000)"
row "start-up wall ms, median of 11 (machine not idle?)" "$startMs" "<= 50" "$(le "$startMs" 50)"
if [ -n "$windowed" ]; then
    row "triangles per fight frame, 30 enemies (view)" "$tris" "<= 60000" "$(le "$tris" 60000)"
    row "  and into the shadow map (no goal)" "$shadowTris" "-" "-"
    over=$(awk -v a="$gameMb" -v b="$bareMb" 'BEGIN { printf "%.1f", a - b }')
    row "windowed peak RSS above a bare window, MB ($gameMb - $bareMb)" "$over" "<= 60" "$(le "$over" 60)"
    row "uncapped frame ms, 30-enemy arena, 540x960 (median)" "$frameMs" "reported" "-"
    [ -z "$renderer" ] || echo "(GL renderer: $renderer)"
else
    row "triangles, windowed memory, software-GL frame" "no display" "-" "-"
fi
