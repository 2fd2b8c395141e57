#!/usr/bin/env node
// make web-bench: the web build's figures for docs/web.md, measured here and
// now (a benchmark to read, never a test that fails on a figure):
//   - the size of the page's files, before compression;
//   - start to main menu in headless chromium (navigation to the menu's
//     first state), a first visit and later ones;
//   - the fight's frame cost in the browser beside the native build's, in
//     one run: the arena with its waves and the arena bot, the frame-time
//     lines of --fps ("work": what the game spent in a frame, drawing
//     included), the first window of each left out as warm-up.
//   node web/test/bench.js BUILD_DIR [--native build/tarnvale] [--seconds 40] [--starts 3]
// The native run needs an X display; without DISPLAY it runs under xvfb-run.
"use strict";
const fs = require("fs");
const path = require("path");
const { spawn } = require("child_process");
const zlib = require("zlib");
const { GamePage } = require("./harness");

function parse(argv) {
  const o = { dir: "build-web", native: "", seconds: 40, starts: 3, chromium: undefined };
  const rest = [];
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === "--native") o.native = argv[++i];
    else if (a === "--seconds") o.seconds = Number(argv[++i]);
    else if (a === "--starts") o.starts = Number(argv[++i]);
    else if (a === "--chromium") o.chromium = argv[++i];
    else rest.push(a);
  }
  if (rest.length) o.dir = rest[0];
  if (!(o.seconds >= 15) || !Number.isInteger(o.starts) || o.starts < 1) {
    console.error("web-bench: --seconds needs 15 or more, --starts a whole number from 1");
    process.exit(2);
  }
  return o;
}

// "tarnvale: frames: 311 in 5.02 s (61.9 fps), frame 16.16 ms, work 16.15 ms mean, ..."
const WINDOW = /frames: (\d+) in [\d.]+ s \(([\d.]+) fps\), frame ([\d.]+) ms, work ([\d.]+) ms mean/;
function windows(lines) {
  const out = [];
  for (const l of lines) {
    const m = WINDOW.exec(l);
    if (m) out.push({ frames: +m[1], fps: +m[2], frame: +m[3], work: +m[4] });
  }
  return out;
}
// Mean over the windows after the first, weighted by their frames.
function summary(ws) {
  const used = ws.slice(1);
  if (!used.length) return null;
  const n = used.reduce((a, w) => a + w.frames, 0);
  return {
    windows: used.length,
    frames: n,
    work: used.reduce((a, w) => a + w.work * w.frames, 0) / n,
    frame: used.reduce((a, w) => a + w.frame * w.frames, 0) / n,
  };
}

// The page's files: those at the top of the build folder (the folders beside
// them and the logs are the build's own), as they are and gzipped.
function sizes(dir) {
  const files = fs.readdirSync(dir, { withFileTypes: true })
    .filter((e) => e.isFile() && !e.name.endsWith(".log")).map((e) => e.name);
  const rows = files.map((f) => {
    const bytes = fs.readFileSync(path.join(dir, f));
    return [f, bytes.length, zlib.gzipSync(bytes, { level: 9 }).length];
  }).sort((a, b) => b[1] - a[1]);
  return { rows, total: rows.reduce((a, r) => a + r[1], 0), gzipped: rows.reduce((a, r) => a + r[2], 0) };
}

async function startTimes(o) {
  const g = await GamePage.open(o.dir, { chromium: o.chromium });
  const out = [];
  try {
    for (let i = 0; i < o.starts; i++) {
      const t0 = Date.now();
      await g.goto("");
      // When the game's first frame ran (files fetched, wasm compiled, main()
      // done) and when the menu was up.
      let loop = 0;
      await g.waitFor("the main menu", (s) => {
        if (!loop && s.frames > 0) loop = Date.now();
        return s.screen === "main";
      }, 60);
      const t = Date.now();
      out.push({ menu: (t - t0) / 1000, loop: ((loop || t) - t0) / 1000 });
    }
  } finally {
    await g.close();
  }
  return out;
}

async function browserFight(o) {
  const lines = [];
  const g = await GamePage.open(o.dir, { chromium: o.chromium, onConsole: (l) => lines.push(l) });
  try {
    await g.goto(`?arena=1&autoplay-arena=1&fps=1&seed=1&max-seconds=${o.seconds}`);
    // Its frame-time lines are all that is wanted from it: the end itself is
    // the test's business.
    const until = Date.now() + (o.seconds * 20 + 60) * 1000;
    let s;
    do {
      await new Promise((r) => setTimeout(r, 500));
      s = await g.state();
    } while (!s.ended && s.screen !== "error" && Date.now() < until);
    if (s.screen === "error") console.log(`web-bench: (the browser's arena run ended on an error: ${s.error.split("\n")[0]})`);
    else if (!s.ended) throw new Error("the browser's arena run did not end");
  } finally {
    await g.close();
  }
  return windows(lines);
}

function nativeFight(o) {
  const args = ["--arena", "--autoplay-arena", "--fps", "--seed", "1", "--uncapped", "--max-seconds", String(o.seconds)];
  let cmd = o.native;
  let full = args;
  if (!process.env.DISPLAY) {
    cmd = "xvfb-run";
    full = ["-a", "-s", "-screen 0 540x960x24", o.native, ...args];
  }
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, full, { stdio: ["ignore", "ignore", "pipe"] });
    let err = "";
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (t) => (err += t));
    child.on("error", (e) => reject(new Error(`cannot run ${cmd}: ${e.message}`)));
    child.on("exit", (code) => {
      if (code !== 0) reject(new Error(`${o.native} stopped with code ${code}:\n${err.slice(-2000)}`));
      else resolve(windows(err.split("\n")));
    });
  });
}

const MB = 1024 * 1024;

async function main() {
  const o = parse(process.argv.slice(2));
  if (!fs.existsSync(path.join(o.dir, "tarnvale.wasm"))) throw new Error(`${o.dir}/tarnvale.wasm is missing: run make web first`);

  const sz = sizes(o.dir);
  const mb = (n) => (n / MB).toFixed(2).padStart(7) + " MB";
  console.log("web-bench: the page's files            as built      gzip -9");
  for (const [f, n, z] of sz.rows) console.log(`  ${f.padEnd(26)} ${mb(n)}   ${mb(z)}`);
  console.log(`  ${"total".padEnd(26)} ${mb(sz.total)}   ${mb(sz.gzipped)}   (budget: 12 MB as built)`);

  const starts = await startTimes(o);
  const fmt = (t) => `${t.menu.toFixed(2)} s (first frame at ${t.loop.toFixed(2)} s)`;
  console.log(`web-bench: start to main menu in headless chromium (budget 6 s): first visit ${fmt(starts[0])}`);
  for (const t of starts.slice(1)) console.log(`  again ${fmt(t)}`);

  const web = summary(await browserFight(o));
  if (!web) throw new Error("the browser's run wrote no frame-time lines");
  const row = (name, r) => console.log(`  ${name.padEnd(26)} ${r.frame.toFixed(2).padStart(8)} ms ${r.work.toFixed(2).padStart(8)} ms   ${r.frames}`);
  let nat = null;
  if (o.native) {
    nat = summary(await nativeFight(o));
    if (!nat) throw new Error("the native run wrote no frame-time lines");
  }
  console.log(`web-bench: the arena fight, ${o.seconds} s   frame      work   frames (the first 5 s left out)`);
  row("browser (SwiftShader)", web);
  if (nat) {
    row("native (X window, Mesa)", nat);
    console.log(`  ${"browser / native".padEnd(26)} ${(web.frame / nat.frame).toFixed(2).padStart(8)}    ${(web.work / nat.work).toFixed(2).padStart(8)}`);
  }
}

main().catch((e) => {
  console.error(`web-bench: ${e.message}`);
  process.exit(1);
});
