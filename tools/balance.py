#!/usr/bin/env python3
"""Balance: how the autoplay bot fares, level by level and per hero.

Plays seeded headless runs per hero, each from a fresh profile until level
30 is won (or a cap of attempts), in two ways: with `--ads never` (one
life: no revive, no x3 coins) and with the simulated video service, where
the bot takes at most one revive per attempt. Then writes docs/balance.md
(win rates, median times, coins, revives, upgrades, the bot's landing rate,
the spread between two halves of the seeds, and a table of enemy stats
against a thrifty player's) and the plot docs/balance.svg.

    tools/balance.py --runs 48 --jobs 6               both ways, every hero
    tools/balance.py --runs 8 --heroes 0 --modes never
    tools/balance.py --reports DIR                    only read reports kept before

Every run starts from a fresh profile; for a hero other than the first the
profile owns and selects that hero and is otherwise new, and the bot buys
no other hero.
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


# The headless clock starts here (docs/autoplay.md); a profile set up at a later level has taken the day's
# reward an hour before and the shop gift as the run starts, so the bot cannot take them a second time:
# the thrifty model has counted them.
CLAIMED_AT = "2026-06-01T09:00:00.0000000+00:00"
GIFT_AT = "2026-06-01T10:00:00.0000000+00:00"


def fresh_profile(data_dir, hero, at=None):
    """A new profile that owns and selects `hero` (hero 0 from level 1: no file at all). `at`: (level,
    coins, attack lv, health lv, coin lv, day), a profile that stands at that level with those upgrades,
    on that day of the daily cycle with its reward taken and the shop gift just taken. At level 1 the
    profile is a fresh one: the bot takes the first daily reward and the gift itself."""
    os.makedirs(data_dir, exist_ok=True)
    if at is None or at[0] == 1:
        if hero == 0:
            return
        at = (1, 500, 0, 0, 0, 0)
    level, coins, a, h, g, day = at
    fresh = level == 1
    profile = {"coin": coins, "video": 0, "currentLevel": level - 1, "currentCharacterId": hero,
               "unlockedCharacterIds": sorted({0, hero}), "attackLv": a, "healthLv": h, "goldLv": g,
               "currentDaily": day % 6, "dailyClaimed": not fresh}
    db = sqlite3.connect(os.path.join(data_dir, "prefs.db"))
    db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value)")
    rows = [("USERDATA", json.dumps(profile, separators=(",", ":")))]
    if not fresh:
        rows += [("DAILY_LAST_CLAIMED", CLAIMED_AT), ("SHOP_REWARD_TIMER", GIFT_AT)]
    db.executemany("INSERT OR REPLACE INTO prefs(key, value) VALUES(?, ?)", rows)
    db.commit()
    db.close()


def play(binary, seed, hero, mode, attempts, x3, out_dir, at=None):
    """One headless run up to level 30 (or, with `at`, one attempt at that level from a thrifty player's
    profile); returns the report's path."""
    report = os.path.join(out_dir, f"{mode}-hero{hero}-seed{seed}" + (f"-level{at[0]}" if at else "") + ".jsonl")
    with tempfile.TemporaryDirectory(prefix="tarnvale-balance-") as data:
        fresh_profile(data, hero, at)
        cmd = [binary, "--headless", "--autoplay", "--until-level", str(LEVELS), "--levels", str(1 if at else attempts),
               "--seed", str(seed), "--report", report, "--data-dir", data, "--bot-no-heroes",
               "--bot-x3", str(x3)] + MODES[mode][0]
        done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"{' '.join(cmd)} failed ({done.returncode}): {done.stderr.strip()[-400:]}")
    m = BOT_LINE.search(done.stderr)
    with open(report + ".bot", "w") as f:
        f.write(f"{m.group(1) if m else 0} {m.group(2) if m else 0}\n")
    return report


def enemies_per_level(levels):
    """Enemies of each level 1..30 from the catalogue and the sections (the first section is the start)."""
    sections = json.load(open(os.path.join(ROOT, "content", "sections.json")))
    names = [x["name"] for x in sections["sections"]]
    bosses = [x["name"] for x in sections["boss_sections"]]
    layouts = {n: json.load(open(os.path.join(ROOT, "content", "sections", n + ".json"))) for n in names + bosses}
    out = []
    for lv in range(1, LEVELS + 1):
        cat = levels[min(lv - 1, len(levels) - 1)]
        mods = [cat[f"module_{i}"] for i in range(1, 10) if cat.get(f"module_{i}", -1) >= 0]
        n = 0
        for k, m in enumerate(mods[1:], 1):
            name = bosses[m] if cat["boss_lv"] >= 0 and k == len(mods) - 1 else names[m]
            n += sum(1 for e in layouts[name].get("enemies", []) if e.get("from_lv", 0) <= cat["enemy_lv"])
        out.append(n)
    return out


# A thrifty player's day: LEVELS_PER_DAY levels won (one session of about a quarter of an hour), the
# day's reward claimed before the first of them, and with videos the shop gift taken at the start of the
# session (its countdown, hours long, runs out between sessions).
LEVELS_PER_DAY = 5
DAILY_REWARDS = [500, 750, 1000, 1250, 1500, 2000]  # the daily popup's rewards, day 1 to 6


def thrifty(levels, level, mode, x3, trace=None):
    """A thrifty player's profile on reaching `level`: (coins, attack lv, health lv, coin lv, day).
    Coins: 500 to start; each level before won once, 11 coins a kill (a kill with a short combo) times
    the coin upgrade's gain, three times that after the x3 video with chance `x3` when videos come; on
    each day (LEVELS_PER_DAY levels, the day of `level` included) the daily reward, tripled by a video
    with chance `x3`, and with videos the shop gift (525 + 25 x the level index). No coins from lost
    attempts (a player gets those too: the model errs on the poor side). Spent as the bot spends them,
    before each level: attack and health kept level (attack first), coin gain while below half of them,
    each 600 + 100 x its level, saving for the chosen one. `trace`: a list that gets (level, upgrade)
    for every upgrade bought."""
    count = enemies_per_level(levels)
    coins, a, h, g = 500.0, 0, 0, 0
    videos = mode != "never"
    video = 1 + 2 * x3 if videos else 1
    for lv in range(1, level + 1):
        if lv > 1:
            coins += 11 * (1 + 0.1 * g) * count[lv - 2] * video
        if (lv - 1) % LEVELS_PER_DAY == 0:
            day = (lv - 1) // LEVELS_PER_DAY
            coins += DAILY_REWARDS[day % 6] * (video if videos else 1)
            if videos:
                coins += 525 + 25 * (lv - 1)
        while True:
            if g * 2 < min(a, h):
                price, which = 600 + 100 * g, "coin"
            elif h < a:
                price, which = 600 + 100 * h, "health"
            else:
                price, which = 600 + 100 * a, "attack"
            if price > coins:
                break
            coins -= price
            a, h, g = a + (which == "attack"), h + (which == "health"), g + (which == "coin")
            if trace is not None:
                trace.append((lv, which))
    return int(coins), a, h, g, (level - 1) // LEVELS_PER_DAY


def wilson(wins, n, z=1.96):
    """The 95 % interval of a win rate (Wilson's score interval)."""
    if n == 0:
        return float("nan"), float("nan")
    p = wins / n
    centre = (p + z * z / (2 * n)) / (1 + z * z / n)
    half = z * ((p * (1 - p) / n + z * z / (4 * n * n)) ** 0.5) / (1 + z * z / n)
    return max(0.0, centre - half), min(1.0, centre + half)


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
            "interval": wilson(len(wins), len(at)),
            "seconds": median([r["sim_seconds"] for r in at]),
            "boss": median([r["boss_seconds"] for r in at if r.get("boss_seconds", 0) > 0]),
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


def write_markdown(path, results, names, note, levels, heroes_json, x3):
    reading = "\n(write what the numbers say here; regenerating keeps this section)\n"
    if os.path.exists(path):
        m = re.search(r"<!-- reading -->(.*?)<!-- /reading -->", open(path).read(), re.S)
        if m:
            reading = m.group(1)
    out = ["# Balance", "",
           "Made by `tools/balance.py` from real headless bot runs; the plot is docs/balance.svg.", "",
           note, "", "## Reading", "", "<!-- reading -->" + reading + "<!-- /reading -->", ""]
    for mode, res in results.items():
        rows, by_hero, land = res["rows"], res["by_hero"], res["land"]
        out += [f"## {MODES[mode][1].capitalize()}", "",
                f"The bot landed {pct(land[0] / land[1] if land[1] else float('nan'))} of its attack taps "
                f"({land[0]} blows of {land[1]} taps).", "",
                "Spread: each hero's win rate over the levels played, on the first and the second half of its seeds "
                "(and each level's 95 % interval below).", "",
                "| hero | seeds | attempts | win rate | first half | second half | won level 30 | median s |",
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
        out += ["", "Per level: win rate of all heroes' attempts (then each hero's), median seconds, median "
                    "seconds of the boss fight (while a living boss stands in the section), median coins banked, "
                    "revives per attempt, median upgrades owned after a win.", "",
                "| level | attempts | win rate | 95 % interval | " + " | ".join(f"{h} {names.get(h, '')}" for h in heroes) +
                " | median s | boss s | coins | revives | upgrades |",
                "|---|---|---|---|" + "---|" * len(heroes) + "---|---|---|---|---|"]
        table = per_level(rows)
        hero_tables = {h: per_level(by_hero[h]) for h in heroes}
        for lv, t in table.items():
            if not t["attempts"]:
                continue
            lo, hi = t["interval"]
            out.append(f"| {lv} | {t['attempts']} | {pct(t['rate'])} | {pct(lo)}-{pct(hi)} | " +
                       " | ".join(pct(hero_tables[h][lv]["rate"]) for h in heroes) +
                       f" | {num(t['seconds'])} | {num(t['boss'])} | {num(t['coins'])} | {num(t['revives'], '{:.2f}')} | "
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
    out += ["", "## The thrifty model", "",
            f"What `thrifty()` gives a player on reaching each level ({LEVELS_PER_DAY} levels a day, the daily "
            "reward each day, with videos the shop gift each day and the x3 videos at the bot's chance): the "
            "level before which each upgrade is bought.", ""]
    for mode in results:
        trace = []
        thrifty(levels, LEVELS, mode, x3, trace)
        out.append(f"- {MODES[mode][1].split(':')[0]}: " +
                   (", ".join(f"{which} {lv}" for lv, which in trace) or "none") + ".")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def plot(path, results, names):
    """An SVG of four panels against level: win rate (every hero thin, all heroes thick; one line style per
    way), median seconds, median coins banked, revives per attempt and upgrades owned. Plain SVG, so the
    tool needs nothing beyond Python."""
    W, H, left, right, top, ph, gap = 900, 1180, 70, 20, 50, 230, 45
    colours = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b"]
    dash = {"never": "6,4", "revive": ""}
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" font-family="sans-serif" '
           f'font-size="12"><rect width="{W}" height="{H}" fill="white"/>']
    land = "; ".join(f"{m}: {100 * r['land'][0] / max(1, r['land'][1]):.0f} %" for m, r in results.items())
    out.append(f'<text x="{W / 2}" y="24" text-anchor="middle" font-size="15">Tarnvale: the autoplay bot, level by '
               f'level (taps landed {land})</text>')
    tables = {m: (per_level(r["rows"]), {h: per_level(hr) for h, hr in r["by_hero"].items()})
              for m, r in results.items()}
    panels = [("win rate per attempt (%)", lambda t, lv: 100 * t[lv]["rate"], 100, True),
              ("median seconds per attempt", lambda t, lv: t[lv]["seconds"], None, False),
              ("median coins banked", lambda t, lv: t[lv]["coins"], None, False),
              ("revives per attempt (thick), upgrades owned (thin)", lambda t, lv: t[lv]["revives"], None, False)]
    x0, x1 = left, W - right

    def X(lv):
        return x0 + (lv - 1) / (LEVELS - 1) * (x1 - x0)

    def line(points, y, colour, width, dashes):
        pts = [(X(lv), y(v)) for lv, v in points if v == v]
        if len(pts) < 2:
            return ""
        d = " ".join(f"{px:.1f},{py:.1f}" for px, py in pts)
        return (f'<polyline points="{d}" fill="none" stroke="{colour}" stroke-width="{width}"'
                + (f' stroke-dasharray="{dashes}"' if dashes else "") + "/>")

    for i, (title, value, fixed, per_hero) in enumerate(panels):
        y0 = top + i * (ph + gap)
        series = []
        for m, (t, ht) in tables.items():
            series.append((m, None, [(lv, value(t, lv)) for lv in t]))
            if per_hero:
                series += [(m, h, [(lv, value(hh, lv)) for lv in hh]) for h, hh in sorted(ht.items())]
            if i == 3:
                series.append((m, "up", [(lv, t[lv]["upgrades"]) for lv in t]))
        top_v = fixed or max([v for _, _, pts in series for _, v in pts if v == v] + [1]) * 1.1

        def Y(v, y0=y0, top_v=top_v):
            return y0 + ph - v / top_v * ph

        out.append(f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{ph}" fill="none" stroke="#999"/>')
        out.append(f'<text x="{x0 + 4}" y="{y0 - 6}" font-size="13">{title}</text>')
        if i == 0:
            out.append(f'<rect x="{x0}" y="{Y(95)}" width="{x1 - x0}" height="{Y(60) - Y(95)}" fill="green" '
                       f'opacity="0.08"/>')
            out.append(f'<rect x="{x0}" y="{Y(90)}" width="{x1 - x0}" height="{Y(40) - Y(90)}" fill="blue" '
                       f'opacity="0.05"/>')
        if i == 1:
            out.append(f'<rect x="{x0}" y="{Y(min(150, top_v))}" width="{x1 - x0}" '
                       f'height="{max(0, Y(90) - Y(min(150, top_v)))}" fill="green" opacity="0.08"/>')
        for k in range(5):
            v = top_v * k / 4
            label = f"{v:.0f}" if top_v >= 10 else f"{v:.1f}"
            out.append(f'<text x="{x0 - 6}" y="{Y(v) + 4:.1f}" text-anchor="end">{label}</text>')
            out.append(f'<line x1="{x0}" x2="{x1}" y1="{Y(v):.1f}" y2="{Y(v):.1f}" stroke="#eee"/>')
        for lv in range(1, LEVELS + 1, 3):
            out.append(f'<text x="{X(lv):.1f}" y="{y0 + ph + 14}" text-anchor="middle">{lv}</text>')
        for m, h, pts in series:
            if h is None:
                out.append(line(pts, Y, "black", 2.4, dash.get(m, "")))
            elif h == "up":
                out.append(line(pts, Y, "#2ca02c", 1.2, dash.get(m, "")))
            else:
                out.append(line(pts, Y, colours[h % len(colours)], 1.0, dash.get(m, "")))
    # The key.
    ky = top + 4 * (ph + gap) - 10
    x = x0
    for m in tables:
        out.append(f'<line x1="{x}" x2="{x + 30}" y1="{ky}" y2="{ky}" stroke="black" stroke-width="2.4"'
                   + (f' stroke-dasharray="{dash.get(m, "")}"' if dash.get(m) else "") + "/>")
        out.append(f'<text x="{x + 36}" y="{ky + 4}">{m}: all heroes</text>')
        x += 170
    for h in sorted({h for r in results.values() for h in r["by_hero"]}):
        out.append(f'<line x1="{x}" x2="{x + 20}" y1="{ky}" y2="{ky}" stroke="{colours[h % len(colours)]}"/>')
        out.append(f'<text x="{x + 24}" y="{ky + 4}">{h} {names.get(h, "")}</text>')
        x += 90
    out.append(f'<text x="{x0}" y="{ky + 22}">bands: one revive 60-95 % (green), one life 40-90 % (blue); '
               f'time 90-150 s at level 30 (green)</text>')
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(o for o in out if o) + "\n")


def finished(report):
    """A report kept from an earlier run that ended (its totals line and the bot's counts are there)."""
    try:
        with open(report) as f:
            last = f.read().strip().split("\n")[-1]
        return json.loads(last).get("totals") is True and os.path.exists(report + ".bot")
    except (OSError, ValueError, IndexError):
        return False


def run_all(args, heroes, modes, out_dir, at_levels, levels):
    if at_levels:
        jobs = [(m, h, s, lv) for lv in at_levels for m in modes for h in heroes for s in range(1, args.runs + 1)]
    else:
        jobs = [(m, h, s, None) for m in modes for h in heroes for s in range(1, args.runs + 1)]
    done, skipped, lock, start = [0], [0], threading.Lock(), time.time()

    def one(job):
        m, h, s, lv = job
        at = (lv,) + thrifty(levels, lv, m, args.x3) if lv else None
        path = os.path.join(out_dir, f"{m}-hero{h}-seed{s}" + (f"-level{lv}" if lv else "") + ".jsonl")
        kept = finished(path)
        if not kept:
            path = play(args.bin, s, h, m, args.attempts, args.x3, out_dir, at)
        with lock:
            done[0] += 1
            skipped[0] += kept
            played = done[0] - skipped[0]
            left = (time.time() - start) / played * (len(jobs) - done[0]) if played else 0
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
    ap.add_argument("--at-levels", help="levels (5,10 or 1-30 or all): one attempt at each per seed, from a "
                                        "thrifty player's profile at that level, instead of runs from level 1")
    ap.add_argument("--reports", help="read the reports in this folder instead of playing")
    ap.add_argument("--keep", help="folder to keep the reports of the runs in; runs whose reports are already "
                                   "there are not played again (a stopped run goes on where it stopped)")
    ap.add_argument("--md", default=os.path.join(ROOT, "docs", "balance.md"))
    ap.add_argument("--plot", default=os.path.join(ROOT, "docs", "balance.svg"))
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
    at_levels = []
    for x in (args.at_levels or "").split(","):
        x = x.strip()
        try:
            if x == "all":
                at_levels += range(1, LEVELS + 1)
            elif "-" in x:
                lo, hi = (int(v) for v in x.split("-", 1))
                at_levels += range(lo, hi + 1)
            elif x:
                at_levels.append(int(x))
        except ValueError:
            raise SystemExit(f"balance: --at-levels: '{x}' is not a level, a range such as 1-30, or all")
    at_levels = sorted(set(at_levels))
    for lv in at_levels:
        if not 1 <= lv <= LEVELS:
            raise SystemExit(f"balance: --at-levels: {lv} is not a level from 1 to {LEVELS}")

    if args.reports:
        out_dir = args.reports
    else:
        out_dir = args.keep or tempfile.mkdtemp(prefix="tarnvale-reports-")
        os.makedirs(out_dir, exist_ok=True)
        run_all(args, heroes, modes, out_dir, at_levels, levels)

    results = {}
    pattern = re.compile(r"(\w+)-hero(\d+)-seed(\d+)(?:-level\d+)?\.jsonl$")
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
    per_level_runs = any("-level" in n for n in os.listdir(out_dir))
    measured = sorted({r["level"] for res in results.values() for r in res["rows"]})
    seeds = max(len({r["_seed"] for r in rows}) for res in results.values() for rows in res["by_hero"].values())
    if per_level_runs:
        note = (f"{seeds} seeds per hero, level and way, heroes {args.heroes}: one attempt at each of levels "
                f"{', '.join(map(str, measured))} per seed, from a thrifty player's profile on reaching that level "
                f"(coins and upgrades from `thrifty()` in tools/balance.py: the coins of winning each level before "
                f"once, spent by the bot's rule); the bot watches the x3 video with chance {args.x3}. Ways: " +
                "; ".join(MODES[m][1] for m in results) + ".")
    else:
        note = (f"{seeds} seeded runs per hero and way ({runs} runs per way in all), heroes {args.heroes}, each "
                f"from a fresh profile until level {LEVELS} is won or {args.attempts} level results; the bot "
                f"watches the x3 video with chance {args.x3}. Ways: " + "; ".join(MODES[m][1] for m in results) + ".")
    write_markdown(args.md, results, names, note, levels, heroes_json, args.x3)
    plot(args.plot, results, names)
    for m, res in results.items():
        t = per_level(res["rows"])
        low = min(t[lv]["rate"] for lv in t if t[lv]["attempts"])
        print(f"balance: {m}: {len(res['rows'])} level results, lowest level win rate {pct(low)}, "
              f"taps landed {pct(res['land'][0] / max(1, res['land'][1]))}")
    print(f"balance: wrote {args.md} and {args.plot}")


if __name__ == "__main__":
    main()
