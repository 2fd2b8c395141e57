#!/usr/bin/env python3
"""Balance: how the autoplay bot fares, level by level and per hero.

Plays seeded headless runs per hero, each from a fresh profile until level
30 is won (or a cap of attempts), in two ways: with `--ads never` (one
life: no revive, no x3 coins) and with the simulated video service, where
the bot takes at most one revive per attempt. Then writes docs/balance.md
(win rates, median times, coins, revives, upgrades, the bot's landing rate,
the spread between two halves of the seeds, and a table of enemy stats
against a thrifty player's) and the plot docs/balance.png.

    tools/balance.py --runs 48 --jobs 6               both ways, every hero
    tools/balance.py --runs 8 --heroes 0 --modes never
    tools/balance.py --reports DIR                    only read reports kept before

Every run starts from a fresh profile; for a hero other than the first the
profile owns and selects that hero and is otherwise new, and the bot buys
no other hero. Needs matplotlib for the plot (python3-matplotlib).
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
import threading
import time

LEVELS = 30
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODES = {
    # name: (command-line arguments, what it means)
    "never": (["--ads", "never"], "one life: `--ads never` (no revive, no x3 coins)"),
    "revive": (["--ads", "simulated", "--bot-revives", "1"],
               "one revive: the simulated video service (its frequency cap included), at most one revive "
               "taken per attempt"),
}
BOT_LINE = re.compile(r"(\d+) blows landed.* (\d+) attack taps, (\d+) upgrades")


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


def play(binary, seed, hero, mode, attempts, x3, out_dir):
    """One headless run up to level 30; returns (report path, blows, attack taps)."""
    report = os.path.join(out_dir, f"{mode}-hero{hero}-seed{seed}.jsonl")
    with tempfile.TemporaryDirectory(prefix="tarnvale-balance-") as data:
        fresh_profile(data, hero)
        cmd = [binary, "--headless", "--autoplay", "--until-level", str(LEVELS), "--levels", str(attempts),
               "--seed", str(seed), "--report", report, "--data-dir", data, "--bot-no-heroes",
               "--bot-x3", str(x3)] + MODES[mode][0]
        done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"{' '.join(cmd)} failed ({done.returncode}): {done.stderr.strip()[-400:]}")
    m = BOT_LINE.search(done.stderr)
    with open(report + ".bot", "w") as f:
        f.write(f"{m.group(1) if m else 0} {m.group(2) if m else 0}\n")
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


def win_rate(rows):
    return sum(1 for r in rows if r["result"] == "win") / len(rows) if rows else float("nan")


def per_level(rows):
    """Per level 1..30: attempts, win rate, medians of seconds, coins, revives and upgrades bought."""
    table = {}
    for lv in range(1, LEVELS + 1):
        at = [r for r in rows if r["level"] == lv]
        wins = [r for r in at if r["result"] == "win"]
        table[lv] = {
            "attempts": len(at),
            "rate": win_rate(at),
            "seconds": median([r["sim_seconds"] for r in at]),
            "coins": median([r.get("coins_banked", r["coins"]) for r in at]),
            "revives": statistics.mean([r["revives"] for r in at]) if at else float("nan"),
            "upgrades": median([r.get("attack_lv", 0) + r.get("health_lv", 0) + r.get("gold_lv", 0) for r in wins]),
            "attack_lv": median([r.get("attack_lv", 0) for r in wins]),
            "health_lv": median([r.get("health_lv", 0) for r in wins]),
        }
    return table


def pct(x):
    return "—" if x != x else f"{100 * x:.0f} %"


def num(x, fmt="{:.0f}"):
    return "—" if x != x else fmt.format(x)


def R(x):
    return round(x)  # Python rounds halves to even, as the game does


def stat_rows(levels, table, heroes_json):
    """Enemy stats per level from the catalogue, against a thrifty Rook's (median upgrade levels won)."""
    hero = next((h for h in heroes_json if h.get("id") == 0), {"attack": 0, "health": 0})
    out = []
    for lv in range(1, LEVELS + 1):
        cat = levels[min(lv - 1, len(levels) - 1)]
        e, b = cat["enemy_lv"], cat["boss_lv"]
        t = table[lv]
        a = t["attack_lv"] if t["attack_lv"] == t["attack_lv"] else 0
        h = t["health_lv"] if t["health_lv"] == t["health_lv"] else 0
        ab, hb = 12 * a + 25, 60 * h + 200
        out.append((lv, e, 10 * e + 80, 3 * e + 10, 5 * e + 40, 8 * e + 20,
                    f"{350 * b + 1000} / {35 * b + 35}" if b >= 0 else "",
                    a, h, ab + R(hero["attack"] / 100 * ab), hb + R(hero["health"] / 100 * hb)))
    return out


def write_markdown(path, results, names, note, levels, heroes_json):
    reading = "\n(write what the numbers say here; regenerating keeps this section)\n"
    if os.path.exists(path):
        m = re.search(r"<!-- reading -->(.*?)<!-- /reading -->", open(path).read(), re.S)
        if m:
            reading = m.group(1)
    out = ["# Balance", "",
           "Made by `tools/balance.py` from real headless bot runs; the plot is docs/balance.png.", "",
           note, "", "## Reading", "", "<!-- reading -->" + reading + "<!-- /reading -->", ""]
    for mode, res in results.items():
        rows, by_hero, land = res["rows"], res["by_hero"], res["land"]
        out += [f"## {MODES[mode][1].capitalize()}", "",
                f"The bot landed {pct(land[0] / land[1] if land[1] else float('nan'))} of its attack taps "
                f"({land[0]} blows of {land[1]} taps).", "",
                "Spread: each hero's win rate over levels 1-30 on the first and the second half of its seeds.", "",
                "| hero | runs | attempts | win rate 1-30 | first half | second half | reached 30 | median s |",
                "|---|---|---|---|---|---|---|---|"]
        for hero, hrows in sorted(by_hero.items()):
            runs = sorted({r["_seed"] for r in hrows})
            half = runs[len(runs) // 2] if runs else 0
            first = [r for r in hrows if r["_seed"] < half]
            second = [r for r in hrows if r["_seed"] >= half]
            reached = len({r["_seed"] for r in hrows if r["level"] == LEVELS and r["result"] == "win"})
            out.append(f"| {hero} {names.get(hero, '')} | {len(runs)} | {len(hrows)} | {pct(win_rate(hrows))} | "
                       f"{pct(win_rate(first))} | {pct(win_rate(second))} | {reached} of {len(runs)} | "
                       f"{num(median([r['sim_seconds'] for r in hrows]))} |")
        heroes = sorted(by_hero)
        out += ["", "Per level: win rate of all heroes' attempts (then each hero's), median seconds, "
                    "median coins banked, revives per attempt, median upgrades owned after a win.", "",
                "| level | attempts | win rate | " + " | ".join(f"{h} {names.get(h, '')}" for h in heroes) +
                " | median s | coins | revives | upgrades |",
                "|---|---|---|" + "---|" * len(heroes) + "---|---|---|---|"]
        table = per_level(rows)
        hero_tables = {h: per_level(by_hero[h]) for h in heroes}
        for lv, t in table.items():
            out.append(f"| {lv} | {t['attempts']} | {pct(t['rate'])} | " +
                       " | ".join(pct(hero_tables[h][lv]["rate"]) for h in heroes) +
                       f" | {num(t['seconds'])} | {num(t['coins'])} | {num(t['revives'], '{:.2f}')} | "
                       f"{num(t['upgrades'])} |")
        out.append("")
    first_mode = next(iter(results))
    table = per_level(results[first_mode]["rows"])
    out += [f"## Enemy stats against a thrifty player ({MODES[first_mode][1].split(':')[0]}, hero 0)", "",
            "From the level catalogue and the stat formulas; the player's upgrade levels are the medians after "
            "winning the level.", "",
            "| level | enemy_lv | brawler health / attack | swordsman health / attack | boss health / attack | "
            "attack lv | health lv | hero attack | hero health |",
            "|---|---|---|---|---|---|---|---|---|"]
    for lv, e, bh, ba, sh, sa, boss, a, h, ha, hh in stat_rows(levels, table, heroes_json):
        out.append(f"| {lv} | {e} | {bh} / {ba} | {sh} / {sa} | {boss} | {num(a)} | {num(h)} | {ha} | {hh} |")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def plot(path, results, names):
    try:
        import matplotlib
    except ImportError:
        raise SystemExit("balance: the plot needs matplotlib (apt-get install python3-matplotlib); "
                         f"{path} not written")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(4, 1, figsize=(9, 12), sharex=True)
    levels = list(range(1, LEVELS + 1))
    styles = {"never": "--", "revive": "-"}
    for mode, res in results.items():
        ls = styles.get(mode, "-")
        series = [("all", res["rows"], "black", 2.4)] + [
            (f"{h} {names.get(h, '')}", hr, None, 1.0) for h, hr in sorted(res["by_hero"].items())]
        for label, rs, colour, width in series:
            t = per_level(rs)
            kw = dict(color=colour, lw=width, ls=ls, marker="." if width > 2 else None)
            lab = f"{mode}: {label}" if width > 2 or mode == "revive" else None
            axes[0].plot(levels, [100 * t[lv]["rate"] for lv in levels], label=lab, **kw)
            if width > 2:
                axes[1].plot(levels, [t[lv]["seconds"] for lv in levels], label=f"{mode}", **kw)
                axes[2].plot(levels, [t[lv]["coins"] for lv in levels], label=f"{mode}", **kw)
                axes[3].plot(levels, [t[lv]["revives"] for lv in levels], label=f"{mode}: revives per attempt", **kw)
                axes[3].plot(levels, [t[lv]["upgrades"] for lv in levels], label=f"{mode}: upgrades owned",
                             color="tab:green", lw=1.6, ls=ls)
    axes[0].axhspan(60, 95, color="green", alpha=0.08, label="one revive: 60-95 %")
    axes[0].axhspan(40, 90, color="blue", alpha=0.05, label="one life: 40-90 %")
    axes[0].set_ylabel("win rate per attempt (%)")
    axes[0].set_ylim(-5, 105)
    axes[0].legend(fontsize=7, loc="lower left", ncol=2)
    axes[1].axhspan(90, 150, color="green", alpha=0.08)
    axes[1].set_ylabel("median seconds per attempt")
    axes[2].set_ylabel("median coins banked")
    axes[3].set_ylabel("revives, upgrades")
    axes[3].set_xlabel("level")
    for ax in axes[1:]:
        ax.legend(fontsize=7, loc="upper left")
    land = "; ".join(f"{m}: {100 * r['land'][0] / max(1, r['land'][1]):.0f} %" for m, r in results.items())
    axes[0].set_title(f"Tarnvale: the autoplay bot, level by level (taps landed {land})")
    for ax in axes:
        ax.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def run_all(args, heroes, modes, out_dir):
    jobs = [(m, h, s) for m in modes for h in heroes for s in range(1, args.runs + 1)]
    done, lock, start = [0], threading.Lock(), time.time()

    def one(job):
        m, h, s = job
        path = play(args.bin, s, h, m, args.attempts, args.x3, out_dir)
        with lock:
            done[0] += 1
            left = (time.time() - start) / done[0] * (len(jobs) - done[0])
            sys.stderr.write(f"\rbalance: {done[0]}/{len(jobs)} runs, about {left / 60:.0f} min left   ")
            sys.stderr.flush()
        return path

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        try:
            list(pool.map(one, jobs))
        except RuntimeError as e:
            raise SystemExit(f"\nbalance: {e}")
    sys.stderr.write("\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "tarnvale"))
    ap.add_argument("--runs", type=int, default=48, help="seeded runs per hero and way (seeds 1..N)")
    ap.add_argument("--heroes", default="0,1,2,3,4,5", help="comma-separated hero ids")
    ap.add_argument("--modes", default="never,revive", help="ways to measure: never (one life), revive")
    ap.add_argument("--attempts", type=int, default=150, help="most level results per run")
    ap.add_argument("--x3", type=float, default=0.5, help="the bot's chance of watching the video for x3 coins")
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2), help="runs at once")
    ap.add_argument("--reports", help="read the reports in this folder instead of playing")
    ap.add_argument("--keep", help="folder to keep the reports of the runs in")
    ap.add_argument("--md", default=os.path.join(ROOT, "docs", "balance.md"))
    ap.add_argument("--png", default=os.path.join(ROOT, "docs", "balance.png"))
    args = ap.parse_args()

    names, heroes_json = {}, []
    try:
        heroes_json = json.load(open(os.path.join(ROOT, "content", "heroes.json")))
        names = {h["id"]: h["name"] for h in heroes_json}
    except (OSError, ValueError, KeyError):
        pass
    levels = json.load(open(os.path.join(ROOT, "content", "levels.json")))
    modes = [m for m in args.modes.split(",") if m]
    for m in modes:
        if m not in MODES:
            raise SystemExit(f"balance: unknown mode '{m}' (never, revive)")
    heroes = [int(h) for h in args.heroes.split(",") if h.strip()]

    if args.reports:
        out_dir = args.reports
    else:
        out_dir = args.keep or tempfile.mkdtemp(prefix="tarnvale-reports-")
        os.makedirs(out_dir, exist_ok=True)
        run_all(args, heroes, modes, out_dir)

    results = {}
    pattern = re.compile(r"(\w+)-hero(\d+)-seed(\d+)\.jsonl$")
    for name in sorted(os.listdir(out_dir)):
        m = pattern.match(name)
        if not m or m.group(1) not in modes:
            continue
        res = results.setdefault(m.group(1), {"rows": [], "by_hero": {}, "land": [0, 0], "runs": 0})
        res["runs"] += 1
        for r in read_report(os.path.join(out_dir, name)):
            r["_seed"] = int(m.group(3))
            res["rows"].append(r)
            res["by_hero"].setdefault(r["hero"], []).append(r)
        bot = os.path.join(out_dir, name + ".bot")
        if os.path.exists(bot):
            b, t = (int(x) for x in open(bot).read().split())
            res["land"][0] += b
            res["land"][1] += t
    results = {m: results[m] for m in modes if m in results and results[m]["rows"]}
    if not results:
        raise SystemExit("balance: the reports hold no level results")
    runs = max(r["runs"] for r in results.values())
    note = (f"{args.runs if not args.reports else '?'} seeded runs per hero and way ({runs} runs per way in all), "
            f"heroes {args.heroes}, each from a fresh profile until level {LEVELS} is won or {args.attempts} "
            f"attempts; the bot watches the x3 video with chance {args.x3}. Ways: " +
            "; ".join(MODES[m][1] for m in results) + ".")
    write_markdown(args.md, results, names, note, levels, heroes_json)
    plot(args.png, results, names)
    for m, res in results.items():
        t = per_level(res["rows"])
        low = min(t[lv]["rate"] for lv in t if t[lv]["attempts"])
        print(f"balance: {m}: {len(res['rows'])} level results, lowest level win rate {pct(low)}, "
              f"taps landed {pct(res['land'][0] / max(1, res['land'][1]))}")
    print(f"balance: wrote {args.md} and {args.png}")


if __name__ == "__main__":
    main()
