#!/usr/bin/env python3
"""Balance table: how the autoplay bot fares, level by level and per hero.

Plays N seeded headless runs per hero (or reads report files made before),
then writes a markdown table of win rate, median time and median coins for
levels 1-30 and per hero, and a plot of win rate and coins against level.

    tools/balance.py --runs 8 --heroes 0,1,2      play, then write the docs
    tools/balance.py --reports out/*.jsonl        only read reports

Every run starts from a fresh profile; for a hero other than the first the
profile owns and selects that hero and is otherwise new. Output:
docs/balance.md (the "Reading" section of an existing file is kept) and
docs/balance.png. Needs matplotlib for the plot (python3-matplotlib).
"""
import argparse
import concurrent.futures
import json
import os
import re
import sqlite3
import statistics
import subprocess
import sys
import tempfile

LEVELS = 30
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fresh_profile(data_dir, hero):
    """A new profile that owns and selects `hero` (hero 0: no file at all)."""
    os.makedirs(data_dir, exist_ok=True)
    if hero == 0:
        return
    profile = {"coin": 500, "video": 0, "currentLevel": 0, "currentCharacterId": hero,
               "unlockedCharacterIds": [0, hero], "attackLv": 0, "healthLv": 0, "goldLv": 0,
               "currentDaily": 0, "dailyClaimed": False}
    db = sqlite3.connect(os.path.join(data_dir, "prefs.db"))
    db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value)")
    db.execute("INSERT OR REPLACE INTO prefs(key, value) VALUES(?, ?)",
               ("USERDATA", json.dumps(profile, separators=(",", ":"))))
    db.commit()
    db.close()


def play(binary, seed, hero, results, ads, out_dir):
    """One headless run; returns the path of its report."""
    report = os.path.join(out_dir, f"hero{hero}-seed{seed}.jsonl")
    with tempfile.TemporaryDirectory(prefix="tarnvale-balance-") as data:
        fresh_profile(data, hero)
        cmd = [binary, "--headless", "--autoplay", "--levels", str(results), "--seed", str(seed),
               "--report", report, "--data-dir", data]
        if ads:
            cmd += ["--ads", ads]
        done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"{' '.join(cmd)} failed ({done.returncode}): {done.stderr.strip()}")
    return report


def read_report(path):
    rows = []
    with open(path) as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line:
                continue
            try:
                row = json.loads(line)
            except json.JSONDecodeError as e:
                raise SystemExit(f"balance: {path}: line {n}: not JSON ({e})")
            if not row.get("totals"):
                for key in ("level", "result", "sim_seconds", "coins", "hero"):
                    if key not in row:
                        raise SystemExit(f"balance: {path}: line {n}: no '{key}'")
                rows.append(row)
    return rows


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def summarize(rows):
    """Per level 1..30: attempts, wins, win rate, median seconds, median coins."""
    table = {}
    for lv in range(1, LEVELS + 1):
        at = [r for r in rows if r["level"] == lv]
        wins = sum(1 for r in at if r["result"] == "win")
        table[lv] = {
            "attempts": len(at),
            "wins": wins,
            "rate": wins / len(at) if at else float("nan"),
            "seconds": median([r["sim_seconds"] for r in at]),
            "coins": median([r["coins"] for r in at]),
        }
    return table


def rate(rows, lo, hi):
    at = [r for r in rows if lo <= r["level"] <= hi]
    return (sum(1 for r in at if r["result"] == "win") / len(at)) if at else float("nan"), len(at)


def pct(x):
    return "—" if x != x else f"{100 * x:.0f} %"


def num(x, fmt="{:.0f}"):
    return "—" if x != x else fmt.format(x)


def write_markdown(path, rows, by_hero, names, runs_note):
    reading = "\n(write what the numbers say here; regenerating keeps this section)\n"
    if os.path.exists(path):
        m = re.search(r"<!-- reading -->(.*?)<!-- /reading -->", open(path).read(), re.S)
        if m:
            reading = m.group(1)
    table = summarize(rows)
    out = ["# Balance", "",
           "Made by `tools/balance.py` from real headless bot runs; the plot is docs/balance.png.",
           "", runs_note, "", "## Reading", "", "<!-- reading -->" + reading + "<!-- /reading -->", "",
           "## Per hero", "",
           "| hero | runs | levels played | win rate 1-10 | win rate 1-30 | median s | median coins |",
           "|---|---|---|---|---|---|---|"]
    for hero, hrows in sorted(by_hero.items()):
        r10, _ = rate(hrows, 1, 10)
        r30, n30 = rate(hrows, 1, LEVELS)
        runs = len({r["_run"] for r in hrows})
        out.append(f"| {hero} {names.get(hero, '')} | {runs} | {n30} | {pct(r10)} | {pct(r30)} | "
                   f"{num(median([r['sim_seconds'] for r in hrows]))} | "
                   f"{num(median([r['coins'] for r in hrows]))} |")
    out += ["", "## Per level (all heroes)", "",
            "| level | attempts | wins | win rate | median s | median coins |", "|---|---|---|---|---|---|"]
    for lv, t in table.items():
        out.append(f"| {lv} | {t['attempts']} | {t['wins']} | {pct(t['rate'])} | {num(t['seconds'])} | "
                   f"{num(t['coins'])} |")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def plot(path, rows, by_hero, names):
    try:
        import matplotlib
    except ImportError:
        raise SystemExit("balance: the plot needs matplotlib (apt-get install python3-matplotlib); "
                         f"{path} not written")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, (ax1, ax2) = plt.subplots(2, 1, figsize=(8, 7), sharex=True)
    levels = list(range(1, LEVELS + 1))
    series = [("all heroes", rows, "black", 2.5)] + [
        (f"{h} {names.get(h, '')}", hr, None, 1.2) for h, hr in sorted(by_hero.items())] if len(by_hero) > 1 else [
        ("all heroes", rows, "black", 2.5)]
    for label, rs, colour, width in series:
        t = summarize(rs)
        ax1.plot(levels, [100 * t[lv]["rate"] for lv in levels], label=label, color=colour, lw=width, marker=".")
        ax2.plot(levels, [t[lv]["coins"] for lv in levels], label=label, color=colour, lw=width, marker=".")
    ax1.axhspan(70, 95, color="green", alpha=0.08, label="target 70-95 %")
    ax1.set_ylabel("bot win rate (%)")
    ax1.set_ylim(-5, 105)
    ax1.legend(fontsize=8, loc="lower left")
    ax1.grid(alpha=0.3)
    ax2.set_ylabel("median coins earned")
    ax2.set_xlabel("level")
    ax2.grid(alpha=0.3)
    ax1.set_title("Tarnvale: the autoplay bot, level by level")
    fig.tight_layout()
    fig.savefig(path, dpi=100)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "tarnvale"))
    ap.add_argument("--runs", type=int, default=8, help="seeded runs per hero")
    ap.add_argument("--heroes", default="0", help="comma-separated hero ids")
    ap.add_argument("--results", type=int, default=40, help="level results per run")
    ap.add_argument("--ads", default="simulated",
                    help="rewarded-video mode of the runs (simulated: videos as a player meets them, now and "
                         "then none; never: no revives, no x3 coins, hardly an upgrade)")
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--reports", nargs="*", help="read these reports instead of playing")
    ap.add_argument("--keep", help="folder to keep the reports of the runs in")
    ap.add_argument("--md", default=os.path.join(ROOT, "docs", "balance.md"))
    ap.add_argument("--png", default=os.path.join(ROOT, "docs", "balance.png"))
    args = ap.parse_args()

    names = {}
    try:
        names = {h["id"]: h["name"] for h in json.load(open(os.path.join(ROOT, "content", "heroes.json")))}
    except (OSError, ValueError, KeyError):
        pass

    if args.reports:
        paths = args.reports
        note = f"Read from {len(paths)} report files."
    else:
        heroes = [int(h) for h in args.heroes.split(",") if h.strip()]
        out_dir = args.keep or tempfile.mkdtemp(prefix="tarnvale-reports-")
        os.makedirs(out_dir, exist_ok=True)
        jobs = [(s, h) for h in heroes for s in range(1, args.runs + 1)]
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = [pool.submit(play, args.bin, s, h, args.results, args.ads, out_dir) for s, h in jobs]
            paths = []
            for f in futures:
                try:
                    paths.append(f.result())
                except RuntimeError as e:
                    raise SystemExit(f"balance: {e}")
        note = (f"{args.runs} runs per hero (seeds 1-{args.runs}), heroes {args.heroes}, {args.results} level "
                f"results per run, `--ads {args.ads}`, each from a fresh profile.")

    rows, by_hero = [], {}
    for i, p in enumerate(paths):
        for r in read_report(p):
            r["_run"] = i
            rows.append(r)
            by_hero.setdefault(r["hero"], []).append(r)
    if not rows:
        raise SystemExit("balance: the reports hold no level results")
    write_markdown(args.md, rows, by_hero, names, note)
    plot(args.png, rows, by_hero, names)
    r10, n10 = rate(rows, 1, 10)
    print(f"balance: {len(rows)} level results; win rate over levels 1-10: {pct(r10)} of {n10}; "
          f"wrote {args.md} and {args.png}")


if __name__ == "__main__":
    main()
