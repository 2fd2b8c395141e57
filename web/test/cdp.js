// A small client of the Chrome DevTools protocol over --remote-debugging-pipe:
// chromium reads commands on its file descriptor 3 and writes answers and
// events on 4, each a JSON message ended by a NUL byte. Nothing to install.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

class Browser {
  // Starts chromium headless with software WebGL 2 (SwiftShader).
  //   options: { chromium, width, height, extraArgs, log(line) }
  static async launch(options = {}) {
    const exe = options.chromium || process.env.CHROMIUM || "/usr/bin/chromium";
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-chromium-"));
    const args = [
      "--headless=new",
      "--remote-debugging-pipe",
      `--user-data-dir=${profile}`,
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
      "--ignore-gpu-blocklist",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--mute-audio",
      "--autoplay-policy=user-gesture-required",
      `--window-size=${options.width || 540},${options.height || 960}`,
      ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : []),
      ...(options.extraArgs || []),
      "about:blank",
    ];
    const child = spawn(exe, args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    const b = new Browser(child, profile, options.log || (() => {}));
    await new Promise((resolve, reject) => {
      child.once("spawn", resolve);
      child.once("error", (e) => reject(new Error(`cannot start ${exe}: ${e.message}`)));
    });
    return b;
  }

  constructor(child, profile, log) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.waiting = new Map();  // id -> {resolve, reject, method}
    this.listeners = [];       // {method, sessionId, fn}
    this.closed = false;
    this.stderr = [];
    let buffered = "";
    child.stdio[4].setEncoding("utf8");
    child.stdio[4].on("data", (chunk) => {
      buffered += chunk;
      let end;
      while ((end = buffered.indexOf("\0")) >= 0) {
        const text = buffered.slice(0, end);
        buffered = buffered.slice(end + 1);
        this.dispatch(JSON.parse(text));
      }
    });
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (t) => {
      for (const line of t.split("\n")) if (line.trim()) { this.stderr.push(line); log(line); }
      if (this.stderr.length > 200) this.stderr.splice(0, this.stderr.length - 200);
    });
    child.once("exit", (code, signal) => {
      this.closed = true;
      const err = new Error(`chromium stopped (${signal || code})\n` + this.stderr.slice(-15).join("\n"));
      for (const w of this.waiting.values()) w.reject(err);
      this.waiting.clear();
    });
  }

  dispatch(msg) {
    if (msg.id !== undefined) {
      const w = this.waiting.get(msg.id);
      if (!w) return;
      this.waiting.delete(msg.id);
      if (msg.error) w.reject(new Error(`${w.method}: ${msg.error.message}${msg.error.data ? " (" + msg.error.data + ")" : ""}`));
      else w.resolve(msg.result);
      return;
    }
    for (const l of this.listeners.slice())
      if (l.method === msg.method && (l.sessionId === undefined || l.sessionId === msg.sessionId)) l.fn(msg.params || {});
  }

  send(method, params = {}, sessionId) {
    if (this.closed) return Promise.reject(new Error(`${method}: chromium is not running`));
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(msg) + "\0");
    });
  }

  on(method, fn, sessionId) {
    const l = { method, fn, sessionId };
    this.listeners.push(l);
    return () => { this.listeners = this.listeners.filter((x) => x !== l); };
  }

  // A new tab, attached with its own session.
  async newPage() {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    return new Page(this, sessionId, targetId);
  }

  async close() {
    if (!this.closed) {
      const gone = new Promise((r) => this.child.once("exit", r));
      this.send("Browser.close").catch(() => {});
      const timer = setTimeout(() => this.child.kill("SIGKILL"), 5000);
      await gone;
      clearTimeout(timer);
    }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
  }
  send(method, params) { return this.browser.send(method, params, this.sessionId); }
  on(method, fn) { return this.browser.on(method, fn, this.sessionId); }

  // The value of a JavaScript expression in the page (awaited if a promise).
  async evaluate(expression) {
    const r = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error(`in the page: ${(d.exception && d.exception.description) || d.text}`);
    }
    return r.result.value;
  }

  async screenshot(file) {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(file, Buffer.from(data, "base64"));
  }
}

module.exports = { Browser, Page };
