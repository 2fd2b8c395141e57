#!/bin/sh
# Instruction counts of the fight and of a headless start, under valgrind's
# callgrind: they do not move with the machine's clock or load, so they
# compare across machines and runs where times do not.
#
#   scripts/bench-count.sh [BUILD_DIR]
#
# bench_fight switches instrumentation on only for its measured frames and
# dumps once per enemy count; the start-up figure is the main thread's whole
# run of `tarnvale --headless --max-seconds 0.02`. Prints, one a line:
#   count enemies=30 instructions_per_frame=1234567
#   count ratio 100/30=3.41
#   count startup_instructions=123456789
set -eu
build=${1:-build}
frames=${COUNT_FRAMES:-120}
warmup=${COUNT_WARMUP:-300}
command -v valgrind >/dev/null || { echo "bench-count: valgrind is not installed (scripts/deps.txt)" >&2; exit 1; }
out=$(mktemp -d "${TMPDIR:-/tmp}/tv-count.XXXXXX")
trap 'rm -rf "$out"' EXIT

# The totals line of a callgrind dump (the first event is Ir).
totals() { awk '/^totals:/ { print $2; exit }' "$1"; }

valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/fight" \
    "$build/bench_fight" --enemies 30,100,200 --frames "$frames" --warmup "$warmup" \
    >"$out/fight.log" 2>"$out/fight.err" || { cat "$out/fight.err" >&2; exit 1; }

first=""
for dump in $(ls "$out"/fight.* | grep -E '\.[0-9]+$' | sort -t. -k2 -n); do
    label=$(awk -F': ' '/^desc: Trigger: Client Request: enemies=/ { sub(/.*enemies=/, ""); print; exit }' "$dump")
    [ -n "$label" ] || continue
    ir=$(totals "$dump")
    per=$((ir / frames))
    echo "count enemies=$label instructions_per_frame=$per"
    if [ -z "$first" ]; then
        first=$per
        firstLabel=$label
    else
        awk -v a="$per" -v b="$first" -v n="$label" -v m="$firstLabel" \
            'BEGIN { printf "count ratio %s/%s=%.2f\n", n, m, a / b }'
    fi
done
[ -n "$first" ] || { echo "bench-count: no per-count dumps (was bench_fight built with valgrind/callgrind.h?)" >&2; exit 1; }

# Start-up: the main thread only (the sound library synthesizes on workers).
valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$out/start" \
    "$build/tarnvale" --headless --max-seconds 0.02 >"$out/start.log" 2>"$out/start.err" ||
    { cat "$out/start.err" >&2; exit 1; }
main=$(ls "$out"/start* | grep -E -- '-0*1$' | head -n 1)
[ -n "$main" ] || main="$out/start"
echo "count startup_instructions=$(totals "$main")"
