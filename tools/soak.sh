#!/bin/sh
# Soak: the bot plays many levels headless with a fixed seed, then this prints
# what a long session did to the process: wins, losses, revives, simulated and
# wall time, peak RSS, the live object count and the fullest object pool at
# levels 50, 100 and the last, which must not grow after level 50, and the
# resident memory (RSS) after every 100 levels with its growth per 100 levels
# from level 100 on, which must stay under RSS_GROWTH_KB (default 256).
#
#   tools/soak.sh [LEVELS [SEED]]        defaults: 200 levels, seed 1
#   BIN=build/tarnvale ADS=simulated RSS_GROWTH_KB=256 tools/soak.sh
#
# Exit 0 when nothing grew, 1 when something did or the run failed.
set -eu
LEVELS=${1:-200}
SEED=${2:-1}
BIN=${BIN:-build/tarnvale}
ADS=${ADS-simulated}
RSS_GROWTH_KB=${RSS_GROWTH_KB:-256}
[ -x "$BIN" ] || { echo "soak: no game at $BIN (make build first, or set BIN)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnvale-soak-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "soak: $LEVELS levels, seed $SEED, ads ${ADS:-default}"
# The game runs under the watcher, which reads its RSS from /proc each time
# the report gains a line (the report itself holds only what play decides).
python3 - "$BIN" "$LEVELS" "$SEED" "$ADS" "$work" "$RSS_GROWTH_KB" <<'EOF'
import json, os, subprocess, sys, time
binary, want, seed, ads, work, limit_kb = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5], int(sys.argv[6])
report = os.path.join(work, "report.jsonl")
cmd = [binary, "--headless", "--autoplay", "--levels", str(want), "--seed", seed,
       "--report", report, "--data-dir", os.path.join(work, "data")]
if ads:
    cmd += ["--ads", ads]
with open(os.path.join(work, "summary.txt"), "w") as summary:
    game = subprocess.Popen(cmd, stdout=summary, stderr=subprocess.DEVNULL)

def rss_kb():
    try:
        with open(f"/proc/{game.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None

rss = {}  # level results written -> RSS in kB when the watcher saw them
lines = 0
while game.poll() is None:
    try:
        with open(report, "rb") as f:
            lines = f.read().count(b"\n")
    except OSError:
        pass
    if lines not in rss:
        r = rss_kb()
        if r is not None:
            rss[lines] = r
    time.sleep(0.05)
print(open(os.path.join(work, "summary.txt")).read(), end="")
if game.returncode != 0:
    print(f"soak: the game exited with {game.returncode}")
    sys.exit(1)

rows = [json.loads(l) for l in open(report) if l.strip()]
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
# Every live object count that differs from the one before it, past result 50.
steps = [(i + 1, levels[i - 1]["objects"], levels[i]["objects"]) for i in range(50, len(levels))
         if levels[i]["objects"] != levels[i - 1]["objects"]]
if steps:
    print("soak: live objects changed at results " +
          ", ".join(f"{m} ({a} -> {b})" for m, a, b in steps[:12]) + (" ..." if len(steps) > 12 else ""))

# RSS: the first sample at or after each hundred results.
def rss_at(m):
    got = [k for k in rss if k >= m]
    if got:
        return rss[min(got)]
    # The run ended before the watcher saw its last results: its last sample.
    return rss[max(rss)] if rss and m == len(levels) else None
hundreds = [m for m in range(100, len(levels) + 1, 100)]
if not hundreds or hundreds[-1] != len(levels):
    hundreds.append(len(levels))
samples = [(m, rss_at(m)) for m in hundreds if rss_at(m) is not None]
print("soak: RSS " + ", ".join(f"{s / 1024:.1f} MB at {m}" for m, s in samples))
if len(samples) >= 2 and samples[-1][0] > samples[0][0]:
    (m0, s0), (m1, s1) = samples[0], samples[-1]
    per100 = (s1 - s0) * 100.0 / (m1 - m0)
    print(f"soak: RSS grew {per100:.0f} kB per 100 levels from result {m0} to {m1} (limit {limit_kb})")
    if per100 > limit_kb:
        print("soak: RSS GREW")
        grew = True
sys.exit(1 if grew else 0)
EOF
