#!/bin/sh
# Soak: the bot plays many levels headless with a fixed seed, then this prints
# what a long session did to the process: wins, losses, revives, simulated and
# wall time, peak RSS, and the live object count and the fullest object pool
# at levels 50, 100 and the last, which must not grow after level 50.
#
#   tools/soak.sh [LEVELS [SEED]]        defaults: 200 levels, seed 1
#   BIN=build/tarnvale ADS=simulated tools/soak.sh
#
# Exit 0 when nothing grew, 1 when something did or the run failed.
set -eu
LEVELS=${1:-200}
SEED=${2:-1}
BIN=${BIN:-build/tarnvale}
ADS=${ADS-simulated}
[ -x "$BIN" ] || { echo "soak: no game at $BIN (make build first, or set BIN)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnvale-soak-XXXXXX")
trap 'rm -rf "$work"' EXIT
ads=""
[ -n "$ADS" ] && ads="--ads $ADS"

echo "soak: $LEVELS levels, seed $SEED, ads ${ADS:-default}"
# shellcheck disable=SC2086
"$BIN" --headless --autoplay --levels "$LEVELS" --seed "$SEED" $ads \
    --report "$work/report.jsonl" --data-dir "$work/data" > "$work/summary.txt"
cat "$work/summary.txt"

python3 - "$work/report.jsonl" "$LEVELS" <<'EOF'
import json, sys
path, want = sys.argv[1], int(sys.argv[2])
rows = [json.loads(l) for l in open(path) if l.strip()]
levels = [r for r in rows if not r.get("totals")]
totals = next((r for r in rows if r.get("totals")), None)
if totals is None or len(levels) < want:
    print(f"soak: the run stopped after {len(levels)} of {want} levels")
    sys.exit(1)
print(f"soak: {totals['wins']} wins, {totals['losses']} losses, {totals['revives']} revives, "
      f"{totals['sim_seconds']:.0f} simulated s, profile at level {totals['current_level'] + 1} "
      f"with {totals['bank']} coins")
marks = sorted({m for m in (50, 100, want) if m <= len(levels)})
for m in marks:
    r = levels[m - 1]
    print(f"soak: after level result {m:4d} (level {r['level']:3d}): {r['objects']:6d} live objects, "
          f"fullest pool {r['largest_pool']:4d}")
# Counts are taken as the next level's scene has been built, so they compare
# only between results that lead into the same level (past the last level of
# the catalogue the bot replays it, so a long soak gets there).
base = levels[marks[0] - 1] if marks and marks[0] == 50 else None
grew = False
if base:
    for m in marks[1:]:
        r = levels[m - 1]
        if r["current_level"] != base["current_level"]:
            print(f"soak: result {m} leads into another level than result 50: objects not compared")
            continue
        if r["objects"] > base["objects"] or r["largest_pool"] > base["largest_pool"]:
            print(f"soak: GREW between result 50 and {m}")
            grew = True
sys.exit(1 if grew else 0)
EOF
