// What the browser test and the web benchmark share: the page served from
// the build folder, chromium on a phone-sized portrait screen with touch, and
// waiting on what window.tarnvale says about the game.
"use strict";
const fs = require("fs");
const path = require("path");
const { Browser } = require("./cdp");
const { serve } = require("../serve");

const WIDTH = 540;
const HEIGHT = 960;

// "390x844x3": a screen of 390 x 844 CSS pixels at a device pixel ratio of 3.
function parseScreen(text) {
  const m = /^(\d+)x(\d+)(?:x(\d+(?:\.\d+)?))?$/.exec(text || "");
  if (!m) throw new Error(`a screen is WIDTHxHEIGHT or WIDTHxHEIGHTxRATIO (390x844x3), not ${JSON.stringify(text)}`);
  return { width: Number(m[1]), height: Number(m[2]), scale: m[3] ? Number(m[3]) : 1 };
}

class GamePage {
  //   options: { chromium, screen: { width, height, scale }, onConsole(line) }
  static async open(dir, options = {}) {
    const server = await serve(dir, "127.0.0.1", 0);
    let browser;
    try {
      const screen = options.screen || { width: WIDTH, height: HEIGHT, scale: 1 };
      browser = await Browser.launch({ chromium: options.chromium, width: screen.width, height: screen.height });
      const page = await browser.newPage();
      const g = new GamePage(server, browser, page, options);
      await g.setUp();
      return g;
    } catch (e) {
      server.close();
      if (browser) await browser.close();
      throw e;
    }
  }

  constructor(server, browser, page, options) {
    this.server = server;
    this.browser = browser;
    this.page = page;
    this.base = `http://127.0.0.1:${server.address().port}/`;
    this.console = [];    // the page's console lines, last ones
    this.onConsole = options.onConsole || (() => {});
    this.finger = null;   // the touch point held down, if any
    this.exception = "";  // the first exception the page did not catch since it was loaded
    this.screen = options.screen || { width: WIDTH, height: HEIGHT, scale: 1 };
  }

  async setUp() {
    const p = this.page;
    await p.send("Page.enable");
    await p.send("Runtime.enable");
    p.on("Runtime.consoleAPICalled", (e) => {
      const line = e.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || "")).join(" ");
      this.console.push(line);
      if (this.console.length > 300) this.console.shift();
      this.onConsole(line);
    });
    p.on("Runtime.exceptionThrown", (e) => {
      const d = e.exceptionDetails;
      const text = (d.exception && d.exception.description) || d.text;
      this.console.push("exception: " + text);
      this.exception = this.exception || text;
    });
    // A phone held upright: portrait, touch, no mouse.
    await this.setScreen(this.screen);
    await p.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  }

  // The phone's screen in CSS pixels and its pixel ratio; turning the phone
  // swaps width and height.
  async setScreen({ width, height, scale = 1 }) {
    this.screen = { width, height, scale };
    await this.page.send("Emulation.setDeviceMetricsOverride", {
      width, height, deviceScaleFactor: scale, mobile: true,
      screenOrientation: width > height ? { type: "landscapePrimary", angle: 90 } : { type: "portraitPrimary", angle: 0 },
    });
  }

  // Script that runs in every page loaded from now on, before the page's
  // own; returns what removes it.
  async beforeEveryLoad(source) {
    const { identifier } = await this.page.send("Page.addScriptToEvaluateOnNewDocument", { source });
    return () => this.page.send("Page.removeScriptToEvaluateOnNewDocument", { identifier });
  }

  // Another tab comes to the front, as when the player leaves the game:
  // this page is hidden until comeBack().
  async leave() {
    const { targetId } = await this.browser.send("Target.createTarget", { url: "about:blank" });
    this.otherTab = targetId;
  }
  async comeBack() {
    await this.browser.send("Target.activateTarget", { targetId: this.page.targetId });
    if (this.otherTab) await this.browser.send("Target.closeTarget", { targetId: this.otherTab }).catch(() => {});
    this.otherTab = null;
  }

  async goto(query = "") {
    this.finger = null;
    this.exception = "";
    const loaded = new Promise((resolve) => {
      const off = this.page.on("Page.loadEventFired", () => { off(); resolve(); });
    });
    const r = await this.page.send("Page.navigate", { url: this.base + query });
    if (r.errorText) throw new Error(`cannot open ${this.base + query}: ${r.errorText}`);
    await loaded;
  }

  // What window.tarnvale.state() says ({ screen: "none" } before the page's
  // script has run).
  state() {
    return this.page.evaluate("window.tarnvale ? JSON.stringify(window.tarnvale.state()) : 'null'")
      .then((s) => JSON.parse(s) || { screen: "none" });
  }

  // Polls the page until test(state) holds and returns that state; throws
  // with what the page said last when it does not within the time given, or
  // at once when the page shows an error that test() does not accept.
  async waitFor(what, test, seconds = 60) {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      const s = await this.state();
      if (test(s)) return s;  // an error too, when that is what is waited for
      if (s.screen === "error") throw new Error(`${what}: the page shows an error:\n${s.error}`);
      if (this.exception) throw new Error(`${what}: the page stopped on an exception:\n${this.exception}`);
      if (Date.now() > until) {
        throw new Error(`${what}: not within ${seconds} s; the page's last state:\n  ${JSON.stringify(s)}\n` +
                        `the page's console, last lines:\n  ${this.console.slice(-20).join("\n  ")}`);
      }
      await sleep(100);
    }
  }

  // A point of the game's 9:16 picture (fractions of its width and height,
  // from the top left) in the page's CSS pixels: the canvas fills the page and
  // the picture sits in its middle with bars beside it.
  async at(fx, fy) {
    const r = await this.page.evaluate(
      "(() => { const b = document.getElementById('canvas').getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; })()");
    const [left, top, w, h] = r;
    const pw = Math.min(w, (h * 9) / 16);
    const ph = (pw * 16) / 9;
    return { x: left + (w - pw) / 2 + fx * pw, y: top + (h - ph) / 2 + fy * ph };
  }

  async touch(type, pt) {
    const points = type === "touchEnd" ? [] : [{ x: pt.x, y: pt.y, id: 0, radiusX: 4, radiusY: 4, force: 1 }];
    await this.page.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  }

  async down(fx, fy) { this.finger = await this.at(fx, fy); await this.touch("touchStart", this.finger); }
  // Moves the finger held down in small steps, a frame or two apart, so the
  // game sees a drag and never a flick.
  async moveTo(fx, fy, stepPx = 6) {
    const to = await this.at(fx, fy);
    const from = this.finger;
    const n = Math.max(1, Math.ceil(Math.hypot(to.x - from.x, to.y - from.y) / stepPx));
    for (let i = 1; i <= n; i++) {
      this.finger = { x: from.x + ((to.x - from.x) * i) / n, y: from.y + ((to.y - from.y) * i) / n };
      await this.touch("touchMove", this.finger);
      await this.frames(2);
    }
  }
  async up() { await this.touch("touchEnd", this.finger); this.finger = null; }
  async tap(fx, fy) { await this.down(fx, fy); await this.frames(2); await this.up(); }

  // Waits for n of the page's animation frames (the game draws one each).
  frames(n) {
    return this.page.evaluate(`new Promise((done) => { let k = ${n}; const f = () => (--k > 0 ? requestAnimationFrame(f) : done(0)); requestAnimationFrame(f); })`);
  }

  screenshot(file) { return this.page.screenshot(file); }

  async close() {
    this.server.close();
    await this.browser.close();
  }
}

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

// The scripts' command line: BUILD_DIR [--chromium PATH] [--screen WxHxR].
function parseArgs(argv, screen) {
  const o = { dir: "build-web", chromium: undefined, screen };
  const rest = [];
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--chromium") o.chromium = argv[++i];
    else if (argv[i] === "--screen") o.screen = parseScreen(argv[++i]);
    else rest.push(argv[i]);
  }
  if (rest.length) o.dir = rest[0];
  for (const f of ["index.html", "tarnvale.js", "tarnvale.wasm", "tarnvale.data"])
    if (!fs.existsSync(path.join(o.dir, f))) throw new Error(`${o.dir}/${f} is missing: run make web first`);
  return o;
}

function check(cond, what) {
  if (!cond) throw new Error(what);
}

module.exports = { GamePage, WIDTH, HEIGHT, parseScreen, parseArgs, check, sleep, path };
