#!/usr/bin/env node
// make web-test, second part: what a phone's browser does to the page besides
// the touches, on a phone-sized screen (390 x 844 CSS pixels at a pixel ratio
// of 3, unless --screen says otherwise):
//   1. the canvas is drawn at the screen's own pixels, with the 9:16 picture
//      across its width, and the page plays silent before any touch;
//   2. the first touch starts the sound;
//   3. a hidden page (another tab in front) pauses the fight, and it waits
//      for the player when the page is shown again;
//   4. turned sideways and back, the picture stays 9:16 in the middle;
//   5. Rate and Privacy open their pages in a new tab;
//   6. bad addresses stop with a message that says what is wrong;
//   7. storage the browser refuses (at the start, or when it is full) gives
//      one notice, and the game plays on.
// Screenshots go to BUILD_DIR/test/phone-*.png. Like run.js it checks what
// window.tarnvale.state() says, never how long anything took.
//   node web/test/phone.js BUILD_DIR [--chromium PATH] [--screen 390x844x3]
"use strict";
const fs = require("fs");
const path = require("path");
const { GamePage, parseScreen, parseArgs, check } = require("./harness");

// The canvas holds the screen's pixels and the game's picture is 9:16, as
// large as fits, in the middle (one pixel of rounding either way).
function checkPicture(s, where) {
  const [cw, ch, cssW, cssH, ratio] = s.canvas;
  check(Math.abs(cw - Math.round(cssW * ratio)) <= 1 && Math.abs(ch - Math.round(cssH * ratio)) <= 1,
        `${where}: the canvas has ${cw} x ${ch} pixels for ${cssW} x ${cssH} CSS pixels at a ratio of ${ratio}`);
  const [x, y, w, h] = s.view;
  const fitW = Math.min(cw, (ch * 9) / 16);
  check(Math.abs(w - fitW) <= 1 && Math.abs(h - (fitW * 16) / 9) <= 1,
        `${where}: the picture is ${w} x ${h} in a ${cw} x ${ch} canvas, not the largest 9:16`);
  check(Math.abs(x - (cw - w) / 2) <= 1 && Math.abs(y - (ch - h) / 2) <= 1,
        `${where}: the picture sits at ${x}, ${y}, not in the middle of the canvas`);
}

// Makes the browser's storage refuse: `open` fails as in a private window, or
// every write fails as on a full disk.
const REFUSE_OPEN = `(() => {
  const idb = window.indexedDB;
  idb.open = function () {
    const req = {};
    setTimeout(() => {
      req.error = new DOMException("The user denied permission to access the database.", "InvalidStateError");
      if (req.onerror) req.onerror({ preventDefault() {} });
    }, 0);
    return req;
  };
})();`;
const REFUSE_WRITES = `(() => {
  IDBObjectStore.prototype.put = function () {
    throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
  };
})();`;

async function main() {
  const o = parseArgs(process.argv.slice(2), parseScreen("390x844x3"));
  const shots = path.join(o.dir, "test");
  fs.mkdirSync(shots, { recursive: true });
  for (const f of fs.readdirSync(shots)) if (f.startsWith("phone-")) fs.rmSync(path.join(shots, f));

  const g = await GamePage.open(o.dir, { chromium: o.chromium, screen: o.screen });
  const portrait = { ...o.screen };
  let step = "";
  const shot = (name) => g.screenshot(path.join(shots, "phone-" + name + ".png"));
  const pass = (text) => console.log(`web-test: ok   phone ${step}: ${text}`);
  try {
    step = "1 screen";
    await g.goto("");
    let s = await g.waitFor("the main menu", (st) => st.screen === "main", 60);
    await g.frames(5);
    s = await g.state();
    checkPicture(s, "upright");
    check(s.audio !== "running", `the sound runs before any touch (${s.audio})`);
    check(s.notices.length === 0, `a new player sees a notice: ${JSON.stringify(s.notices)}`);
    await shot("1-menu");
    pass(`canvas ${s.canvas[0]} x ${s.canvas[1]}, picture ${s.view.join(", ")}, sound ${s.audio}`);

    step = "2 sound";
    await g.tap(0.5, 0.45);
    s = await g.waitFor("the fight after a touch", (st) => st.screen === "fight", 20);
    s = await g.waitFor("the sound after the first touch", (st) => st.audio === "running", 20);
    await shot("2-fight");
    pass(`sound ${s.audio} after the touch that started the fight`);

    step = "3 hidden page";
    await g.frames(10);
    await g.leave();
    s = await g.waitFor("the pause of a hidden page", (st) => st.paused && st.screen === "paused", 10);
    const hiddenFrames = s.frames;
    s = await g.waitFor("the sound held on a hidden page", (st) => st.audio === "suspended", 10);
    await g.comeBack();
    s = await g.waitFor("the page shown again", (st) => !st.paused && st.frames > hiddenFrames + 5, 20);
    check(s.screen === "paused", `shown again, the fight went on by itself (${s.screen})`);
    s = await g.waitFor("the sound back with the page", (st) => st.audio === "running", 10);
    await shot("3-paused");
    pass(`hidden: paused at frame ${hiddenFrames}; shown: the pause popup waits`);

    step = "4 turned";
    await g.setScreen({ width: portrait.height, height: portrait.width, scale: portrait.scale });
    s = await g.waitFor("the picture of a phone on its side",
                        (st) => st.canvas[0] > st.canvas[1] && st.view[2] < st.view[3] && st.view[3] >= st.canvas[1] - 1, 20);
    await g.frames(5);
    s = await g.state();
    checkPicture(s, "sideways");
    await shot("4-sideways");
    const side = s.view.join(", ");
    await g.setScreen(portrait);
    s = await g.waitFor("the picture upright again", (st) => st.canvas[1] > st.canvas[0] && st.view[2] >= st.canvas[0] - 1, 20);
    await g.frames(5);
    s = await g.state();
    checkPicture(s, "upright again");
    pass(`sideways ${side}; upright again ${s.view.join(", ")}`);

    step = "5 links";
    // Back to the menu: the settings popup has the Rate button.
    await g.goto("");
    s = await g.waitFor("the main menu", (st) => st.screen === "main", 60);
    await g.tap(0.115, 0.066);   // the settings button, top left
    await g.frames(30);
    await shot("5-settings");
    const opened = [];
    for (const [button, y] of [["Rate", 0.595], ["Privacy", 0.69]]) {
      const before = new Set((await g.browser.send("Target.getTargets")).targetInfos.map((t) => t.targetId));
      await g.tap(0.5, y);
      s = await g.waitFor(`${button}'s page in a new tab`, (st) => st.links.length > opened.length || st.notices.length > 0, 10);
      check(s.notices.length === 0, `${button}: the browser blocked the tab: ${JSON.stringify(s.notices)}`);
      const url = s.links[s.links.length - 1];
      check(/^https:\/\//.test(url), `${button} opened ${JSON.stringify(url)}`);
      // The new tab is in front: close it and come back to the game's.
      const { targetInfos } = await g.browser.send("Target.getTargets");
      const tabs = targetInfos.filter((t) => t.type === "page" && !before.has(t.targetId));
      check(tabs.length === 1, `${button} opened ${tabs.length} tabs`);
      for (const t of tabs) await g.browser.send("Target.closeTarget", { targetId: t.targetId });
      await g.comeBack();
      await g.waitFor("the game's tab in front again", (st) => !st.paused, 10);
      await g.frames(10);
      opened.push(`${button} ${url}`);
    }
    check(/play\.google\.com\/store/.test(opened[0]), `Rate opened no store page: ${opened[0]}`);
    pass(opened.join("; "));

    step = "6 bad address";
    for (const [query, says] of [["?levels=many", /levels/], ["?sead=7", /sead/], ["?ads=sometimes", /ads/]]) {
      await g.goto(query);
      s = await g.waitFor(`the message for ${query}`, (st) => st.screen === "error" || st.screen === "main", 60);
      check(s.screen === "error", `${query} was taken: the game started`);
      const shown = await g.page.evaluate("(() => { const m = document.getElementById('message'); return getComputedStyle(m).display !== 'none' ? m.textContent : ''; })()");
      check(says.test(shown), `${query} shows ${JSON.stringify(shown)}`);
      if (query === "?levels=many") await shot("6-bad-address");
    }
    pass("three bad addresses each show what is wrong");

    step = "7 storage refused";
    for (const [how, source] of [["refused at the start", REFUSE_OPEN], ["full", REFUSE_WRITES]]) {
      const undo = await g.beforeEveryLoad(source);
      await g.goto("");
      s = await g.waitFor(`the main menu with storage ${how}`, (st) => st.screen === "main", 60);
      await g.tap(0.5, 0.45);
      s = await g.waitFor(`the fight with storage ${how}`, (st) => st.screen === "fight", 20);
      // The fight's start commits the profile: a full store refuses it here.
      s = await g.waitFor(`the storage ${how} noticed`, (st) => st.storage.refused, 20);
      await g.frames(30);
      s = await g.state();
      check(s.screen === "fight", `with storage ${how} the fight stopped (${s.screen})`);
      check(s.notices.length === 1 && /saved/.test(s.notices[0]),
            `with storage ${how} the page showed ${s.notices.length} notices: ${JSON.stringify(s.notices)}`);
      if (how === "full") await shot("7-no-storage");
      await undo();
    }
    pass("refused at the start and full: one notice each time, and the fight goes on");
    console.log(`web-test: the phone's seven checks passed; screenshots in ${shots}/phone-*.png`);
  } catch (e) {
    await shot("failed").catch(() => {});
    e.message = `phone step ${step}: ${e.message}\n(the page as it was: ${shots}/phone-failed.png)`;
    throw e;
  } finally {
    await g.close();
  }
}

main().catch((e) => {
  console.error(`web-test: FAILED ${e.message}`);
  process.exit(1);
});
