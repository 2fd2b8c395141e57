#!/usr/bin/env node
// make web-test: the web build in a real browser. Debian's chromium runs
// headless with software WebGL 2 and plays the page as a phone would, with
// touches at points of the canvas, in six steps:
//   1. the page loads to the main menu;
//   2. a touch starts the level;
//   3. a drag moves the hero;
//   4. a tap attacks;
//   5. the bot's run (?autoplay=1&levels=1&seed=1&ads=instant, taking every
//      revive offered: &bot-revives=-1) wins level 1 and banks its coins;
//   6. the page loaded again shows those coins and "LEVEL 2", from IndexedDB.
// Every step leaves a screenshot in BUILD_DIR/test/. The checks read what
// window.tarnvale.state() says, and wait for it with generous time limits;
// nothing is judged by how long it took.
//   node web/test/run.js BUILD_DIR [--chromium PATH] [--screen 390x844x3]
"use strict";
const fs = require("fs");
const path = require("path");
const { GamePage, parseArgs, check } = require("./harness");

function distance(a, b) {
  return Math.hypot(a[0] - b[0], a[2] - b[2]);
}

async function main() {
  const o = parseArgs(process.argv.slice(2), undefined);
  const shots = path.join(o.dir, "test");
  fs.rmSync(shots, { recursive: true, force: true });
  fs.mkdirSync(shots, { recursive: true });

  const g = await GamePage.open(o.dir, { chromium: o.chromium, screen: o.screen });
  let step = "";
  const shot = (name) => g.screenshot(path.join(shots, name + ".png"));
  const pass = (text) => console.log(`web-test: ok   ${step}: ${text}`);
  try {
    // 1. A fresh browser profile: no saves yet.
    step = "1 main menu";
    const opened = Date.now();
    await g.goto("");
    let s = await g.waitFor("the main menu", (st) => st.screen === "main", 60);
    const menuAfter = (Date.now() - opened) / 1000;
    check(s.storage && s.storage.loaded && !s.storage.refused,
          `the saves were not opened in IndexedDB: ${JSON.stringify(s.storage)}`);
    check(s.levelLabel === "LEVEL 1", `a new player's menu says ${JSON.stringify(s.levelLabel)}, not "LEVEL 1"`);
    await g.frames(10);
    await shot("1-main-menu");
    pass(`${s.levelLabel}, ${s.coins} coins, in ${menuAfter.toFixed(1)} s`);
    const firstCoins = s.coins;

    // 2. The first touch of the joystick starts the level.
    step = "2 touch starts";
    await g.tap(0.5, 0.45);
    s = await g.waitFor("the fight after a touch", (st) => st.screen === "fight", 20);
    check(Array.isArray(s.hero), "the page tells no hero position in the fight");
    await g.frames(10);
    await shot("2-fight");
    pass(`fight, hero at ${s.hero.map((v) => v.toFixed(2)).join(", ")}`);

    // 3. Left alone, the hero stands; a drag upwards walks it, and is no flick.
    step = "3 drag moves";
    await g.frames(30);
    const rest0 = (await g.state()).hero;
    await g.frames(30);
    s = await g.state();
    const rest1 = s.hero;
    const dodges = s.dodges;
    check(distance(rest0, rest1) < 0.25, `the hero moves with no finger down: ${rest0} -> ${rest1}`);
    await g.down(0.5, 0.72);
    await g.frames(3);
    await g.moveTo(0.5, 0.6);
    s = await g.waitFor("the hero walking under a held drag",
                        (st) => st.screen === "fight" && st.hero && distance(st.hero, rest1) > 1.5, 20);
    check(s.pointers === 1, `one finger is down, the page counts ${s.pointers}`);
    await shot("3-drag");
    await g.up();
    s = await g.waitFor("the finger lifted", (st) => st.pointers === 0, 10);
    check(s.dodges === dodges, `the slow drag was taken for a flick (dodges ${dodges} -> ${s.dodges})`);
    pass(`hero walked ${distance(s.hero, rest1).toFixed(2)} units`);

    // 4. A short tap asks for a swing (and no dodge).
    step = "4 tap attacks";
    await g.frames(10);
    s = await g.state();
    const attacks = s.attacks;
    check(Number.isInteger(attacks), `the page tells no attacks: ${JSON.stringify(s)}`);
    await g.tap(0.5, 0.6);
    s = await g.waitFor("a swing after a tap", (st) => st.attacks > attacks, 10);
    await shot("4-attack");
    check(s.dodges === dodges, `the tap was taken for a flick (dodges ${dodges} -> ${s.dodges})`);
    pass(`attacks ${attacks} -> ${s.attacks}`);

    // 5. The bot plays level 1 to its win and takes the coins. On the menu it
    //    may claim rewards and buy upgrades first: the bank it starts the
    //    fight with is the one the level's coins must be added to.
    step = "5 autoplay wins";
    // As a player it takes one revive in an attempt; here it takes every one
    // offered, so a fight it loses on the way still ends in the win.
    await g.goto("?autoplay=1&levels=1&seed=1&ads=instant&bot-revives=-1");
    s = await g.waitFor("the bot's main menu", (st) => st.screen === "main" || st.screen === "fight", 60);
    check(s.level === 1, `the bot starts at level ${s.level}, not 1`);
    s = await g.waitFor("the bot's fight", (st) => st.screen === "fight", 120);
    const fightCoins = s.coins;
    // A lost fight brings the revive offer, which the bot takes: wait for the win.
    s = await g.waitFor("the win screen", (st) => st.screen === "win" || st.ended, 900);
    let levelCoins = 0;
    if (s.screen === "win") {
      levelCoins = s.levelCoins;
      await shot("5-win");
    }
    s = await g.waitFor("the run's end", (st) => st.ended, 120);
    check(s.wins === 1 && s.losses === 0, `the bot did not win level 1 with seed 1: ${s.wins} won, ${s.losses} lost`);
    s = await g.waitFor("the coins saved", (st) => st.storage && (st.storage.saved || st.storage.refused), 60);
    check(!s.storage.refused, `the saves were refused: ${JSON.stringify(s.storage)}`);
    await shot("5-banked");
    pass(`won level 1 with ${levelCoins} coins picked up, the bank was ${fightCoins} at the fight's start`);

    // 6. A fresh load reads the profile back from IndexedDB: the bank with
    //    the level's coins in it, and the next level.
    step = "6 reload keeps";
    await g.goto("");
    s = await g.waitFor("the main menu after a reload", (st) => st.screen === "main", 60);
    check(s.level === 2 && s.levelLabel === "LEVEL 2", `the menu shows ${JSON.stringify(s.levelLabel)} after the reload, not "LEVEL 2"`);
    check(s.coins > fightCoins && s.coins >= fightCoins + levelCoins,
          `the menu shows ${s.coins} coins after the reload: the level's ${levelCoins} were not added to the ${fightCoins} banked`);
    await g.frames(10);
    await shot("6-reloaded");
    pass(`${s.levelLabel}, ${s.coins} coins (${fightCoins} before the level; a new player has ${firstCoins})`);
    console.log(`web-test: all six steps passed; screenshots in ${shots}/`);
  } catch (e) {
    await shot("failed").catch(() => {});
    e.message = `step ${step}: ${e.message}\n(the page as it was: ${shots}/failed.png)`;
    throw e;
  } finally {
    await g.close();
  }
}

main().catch((e) => {
  console.error(`web-test: FAILED ${e.message}`);
  process.exit(1);
});
