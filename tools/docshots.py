#!/usr/bin/env python3
"""Retakes the game's pictures in docs/ that come from play (not the screens
of docs/screens/, see docs/ui.md): each is the game's own --screenshot at
540 x 960 after a fixed number of frames, of the bot playing a given level
from a fixed seed, of the main menu, or of a recording played back. A run in
screenshot mode steps fixed 1/60 s frames, so the same binary and content
give the same picture.

    xvfb-run -s '-screen 0 540x960x24' tools/docshots.py [NAME ...]

With no NAME it takes them all. Changing the bot, the fight or a level's
content moves what a frame shows: look at the new picture, and pick another
frame (or seed) here when it no longer shows what its caption says.
"""
import argparse
import json
import os
import sqlite3
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# name: what to run. "level" is the profile's level index (level 1 is 0);
# "play" is "bot" (the levels' bot), "arena" (the arena's bot), "menu" (no
# input) or a recording in docs/.
SHOTS = {
    "level": {"level": 5, "play": "bot", "seed": 5, "frames": 2000},
    "level-boss": {"level": 4, "play": "bot", "seed": 5, "frames": 6000},
    "props": {"play": "arena", "seed": 5, "frames": 700},
    "props-shots": {"play": "arena", "seed": 5, "frames": 1450},
    "level1": {"play": "docs/level1.tape", "frames": 460, "fresh": True},
}
# The five themes side by side: the main menu at levels 1 to 5, each scaled
# to 0.4.
THEMES = {"name": "level-themes", "levels": [0, 1, 2, 3, 4], "frames": 330, "scale": 0.4}


def profile(folder, level, fresh, coins):
    """A profile at `level` with today's reward taken and the gestures
    learnt (no popup or hint over the fight); a fresh one has nothing."""
    if fresh:
        return
    db = sqlite3.connect(os.path.join(folder, "prefs.db"))
    db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value)")
    user = {"coin": coins, "currentLevel": level, "dailyClaimed": True}
    db.execute("INSERT OR REPLACE INTO prefs VALUES ('USERDATA', ?)", (json.dumps(user),))
    db.execute("INSERT OR REPLACE INTO prefs VALUES ('GESTURE_HINTS', 7)")
    db.commit()
    db.close()


def take(binary, out, level=0, play="menu", seed=5, frames=300, fresh=False):
    with tempfile.TemporaryDirectory(prefix="docshots-") as folder:
        # The menu as a new player has it (the first coins, videos ready);
        # in play nothing to buy between levels.
        profile(folder, level, fresh, 500 if play == "menu" else 0)
        cmd = [binary, "--data-dir", folder, "--screenshot", out, "--frames", str(frames)]
        if play == "bot":
            cmd += ["--autoplay", "--seed", str(seed), "--ads", "never"]
        elif play == "arena":
            cmd += ["--autoplay-arena", "--seed", str(seed), "--ads", "never"]
        elif play == "menu":
            cmd += ["--seed", str(seed), "--ads", "instant"]
        else:
            cmd += ["--replay", os.path.join(ROOT, play)]
        print(" ".join(cmd), flush=True)
        r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0 or not os.path.exists(out):
            sys.exit(f"docshots: {os.path.basename(out)} failed ({r.returncode}):\n{r.stderr[-2000:]}")


def read_png(path):
    """Width, height and rows of RGB bytes of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"docshots: {path} is no PNG")
    pos, idat = 8, b""
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6) or body[12] != 0:
                sys.exit(f"docshots: {path}: only 8-bit RGB(A), not interlaced")
        elif kind == b"IDAT":
            idat += body
    bpp = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), w * bpp
    rows, prev, k = [], bytearray(stride), 0
    for _ in range(h):
        f, line = raw[k], bytearray(raw[k + 1:k + 1 + stride])
        k += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        rows.append(bytes(line) if bpp == 3 else bytes(v for i, v in enumerate(line) if i % 4 != 3))
    return w, h, rows


def write_png(path, w, h, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def scaled(w, h, rows, s):
    """Each output pixel the mean of the source pixels its square covers."""
    ow, oh = int(w * s), int(h * s)
    out = []
    for oy in range(oh):
        y0, y1 = int(oy / s), max(int(oy / s) + 1, int((oy + 1) / s))
        line = bytearray()
        for ox in range(ow):
            x0, x1 = int(ox / s), max(int(ox / s) + 1, int((ox + 1) / s))
            n = (y1 - y0) * (x1 - x0)
            for ch in range(3):
                line.append(sum(rows[y][x * 3 + ch] for y in range(y0, y1) for x in range(x0, x1)) // n)
        out.append(bytes(line))
    return ow, oh, out


def themes(binary, docs):
    parts = []
    with tempfile.TemporaryDirectory(prefix="docshots-") as tmp:
        for level in THEMES["levels"]:
            png = os.path.join(tmp, f"menu{level}.png")
            take(binary, png, level=level, play="menu", frames=THEMES["frames"])
            parts.append(scaled(*read_png(png), THEMES["scale"]))
    w, h = sum(p[0] for p in parts), parts[0][1]
    rows = [b"".join(p[2][y] for p in parts) for y in range(h)]
    write_png(os.path.join(docs, THEMES["name"] + ".png"), w, h, rows)


def main():
    names = list(SHOTS) + [THEMES["name"]]
    ap = argparse.ArgumentParser(description="Retakes the pictures of play in docs/.")
    ap.add_argument("names", nargs="*", metavar="NAME", help="any of: " + ", ".join(names))
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "tarnvale"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs"), help="folder of the pictures (docs/)")
    args = ap.parse_args()
    for n in args.names:
        if n not in names:
            ap.error(f"no picture named {n!r}; known: {', '.join(names)}")
    if not os.environ.get("DISPLAY"):
        sys.exit("docshots: the game needs a window: run under xvfb-run (see the top of this file)")
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"docshots: no game at {args.binary} (build it first, or pass --binary)")
    for n in args.names or names:
        if n == THEMES["name"]:
            themes(args.binary, args.out)
        else:
            take(args.binary, os.path.join(args.out, n + ".png"), **SHOTS[n])


if __name__ == "__main__":
    main()
