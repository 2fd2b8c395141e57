// The page around the game (tarnvale.js / tarnvale.wasm / tarnvale.data,
// built by `make web`): the loading bar, the URL parameters as the command
// line, the saves in IndexedDB, pause on a hidden page, sound after the first
// touch, and window.tarnvale for scripts and the browser test.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $("canvas");
  const cover = $("cover");
  const bar = $("bar").firstElementChild;
  const statusLine = $("status");
  const DATA_DIR = "/data"; // eng::DefaultDataDir() on the web

  const page = {
    started: false,        // the game's frames run
    ended: false,          // the game left its loop (or never started)
    exitCode: null,
    error: "",             // what the page shows when the game cannot run
    storage: { loaded: false, refused: false, reason: "", flushes: 0, pending: false },
    log: [],               // the game's stderr, last lines
    out: [],               // what it printed (--help, --version)
    text: "",              // that text, shown instead of the game
    paused: false,         // the page is hidden: the game is paused
    notices: [],           // the notices shown, in order
    links: [],             // the addresses the game opened in a new tab
  };

  function showMessage(text) {
    page.error = text;
    const m = $("message");
    m.textContent = text;
    m.style.display = "block";
    cover.style.display = "none";
  }

  // Text the game printed instead of starting (its help, its version).
  function showText(text) {
    page.text = text;
    const m = $("message");
    m.textContent = text;
    m.className = "text";
    m.style.display = "block";
    cover.style.display = "none";
  }

  // One line at the bottom of the page, with an OK button (and a link to
  // follow, when given).
  function showNotice(text, link) {
    const n = $("notice");
    const a = n.querySelector("a");
    n.firstElementChild.textContent = text;
    a.style.display = link ? "inline" : "none";
    a.textContent = link || "";
    if (link) a.href = link; else a.removeAttribute("href");
    n.style.display = "block";
    n.lastElementChild.onclick = () => { n.style.display = "none"; };
    page.notices.push(text);
    if (page.notices.length > 20) page.notices.shift();
  }
  let storageNoticeShown = false;
  function showNoticeOnce(text) {
    if (storageNoticeShown) return;
    storageNoticeShown = true;
    showNotice(text);
  }

  // The address's parameters are the command line (?autoplay=1&levels=3&seed=7):
  // the game reads and checks them itself, and a bad one ends it with a
  // message, shown here.

  // ---- saves: the stores of the data folder live in IndexedDB ----------------
  // The game keeps prefs.db and notifications.db in /data (memory). After
  // every commit the page copies them whole into one IndexedDB record each,
  // in one transaction, once the frame that committed is over (the commit is
  // complete by then, its journal gone). Before the game starts the records
  // are written back into /data. Only the stores are kept: the analytics log
  // of a page lives as long as the page.
  const IDB_NAME = "tarnvale";
  const IDB_STORE = "files";
  const KEPT = /^[A-Za-z0-9_.-]+\.db$/;
  let FSref = null;
  let idbHandle = null;
  let again = false;
  let scheduled = false;
  let waiters = [];

  function storageFailed(err) {
    page.storage.refused = true;
    page.storage.reason = String((err && (err.message || err.name)) || err);
    page.storage.pending = false;
    again = false;
    const w = waiters;
    waiters = [];
    for (const resolve of w) resolve(false);
    showNoticeOnce("This browser does not let the game keep its progress here (private browsing or no space?). " +
                   "You can play, but nothing will be saved.");
  }

  function keptFiles() {
    const files = [];
    let names = [];
    try { names = FSref.readdir(DATA_DIR); } catch (e) { return files; }
    for (const name of names) {
      if (!KEPT.test(name)) continue;
      const path = DATA_DIR + "/" + name;
      try {
        if (!FSref.isFile(FSref.stat(path).mode)) continue;
        files.push([name, FSref.readFile(path)]);
      } catch (e) { /* gone meanwhile: the next copy has it right */ }
    }
    return files;
  }

  // Copies the stores now; a copy asked for while one runs follows it.
  function copyOut() {
    scheduled = false;
    if (!idbHandle || page.storage.refused) return;
    if (page.storage.pending) { again = true; return; }
    page.storage.pending = true;
    again = false;
    const resolveNow = waiters;
    waiters = [];
    let tx;
    try {
      tx = idbHandle.transaction(IDB_STORE, "readwrite");
      const store = tx.objectStore(IDB_STORE);
      for (const [name, bytes] of keptFiles()) store.put(bytes, name);
    } catch (e) { waiters = resolveNow.concat(waiters); storageFailed(e); return; }
    tx.oncomplete = () => {
      page.storage.pending = false;
      page.storage.flushes++;
      for (const resolve of resolveNow) resolve(true);
      if (again) copyOut();
    };
    const failed = () => { waiters = resolveNow.concat(waiters); storageFailed(tx.error || "the copy was refused"); };
    tx.onerror = (e) => { e.preventDefault(); };
    tx.onabort = failed;
  }

  // Asked by every commit (from inside the frame): the copy runs when the
  // frame is over. Resolves true once what was committed before is kept.
  function flush() {
    if (!idbHandle || page.storage.refused) return Promise.resolve(false);
    const done = new Promise((resolve) => waiters.push(resolve));
    if (page.storage.pending) again = true;
    else if (!scheduled) { scheduled = true; queueMicrotask(copyOut); }
    return done;
  }

  // Opens the database and writes its records into /data before main() runs.
  // A browser that refuses, or never answers, leaves the game unsaved.
  function loadStorage(Module) {
    const FS = Module.FS;
    FSref = FS;
    try { FS.mkdir(DATA_DIR); } catch (e) { /* there already */ }
    let idb = null;
    try { idb = window.indexedDB; } catch (e) { idb = null; }
    if (!idb) { storageFailed("no IndexedDB"); return; }
    Module.addRunDependency("tarnvale-saves");
    let settled = false;
    const finish = (err) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (err) { idbHandle = null; storageFailed(err); }
      else page.storage.loaded = true;
      Module.removeRunDependency("tarnvale-saves");
    };
    const timer = setTimeout(() => finish("the browser's storage did not answer"), 5000);
    let req;
    try { req = idb.open(IDB_NAME, 1); } catch (e) { finish(e); return; }
    req.onupgradeneeded = () => { req.result.createObjectStore(IDB_STORE); };
    req.onerror = (e) => { e.preventDefault(); finish(req.error || "refused"); };
    req.onsuccess = () => {
      if (settled) { req.result.close(); return; }
      const db = req.result;
      db.onversionchange = () => db.close();
      try {
        const tx = db.transaction(IDB_STORE, "readonly");
        const store = tx.objectStore(IDB_STORE);
        const keys = store.getAllKeys();
        const values = store.getAll();
        tx.oncomplete = () => {
          try {
            keys.result.forEach((name, i) => {
              if (KEPT.test(String(name))) FS.writeFile(DATA_DIR + "/" + name, new Uint8Array(values.result[i]));
            });
          } catch (e) { finish(e); return; }
          idbHandle = db;
          finish(null);
        };
        tx.onabort = () => finish(tx.error || "the saved files could not be read");
      } catch (e) { finish(e); }
    };
  }

  // ---- the files, with a loading bar ------------------------------------------
  async function download(url, share, done) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    const total = Number(response.headers.get("Content-Length")) || 0;
    if (!response.body || !total) {
      const buf = await response.arrayBuffer();
      done(share);
      return buf;
    }
    const reader = response.body.getReader();
    const chunks = [];
    let got = 0;
    for (;;) {
      const { done: end, value } = await reader.read();
      if (end) break;
      chunks.push(value);
      got += value.length;
      done(share * Math.min(1, got / total), true);
    }
    done(share);
    const out = new Uint8Array(got);
    let at = 0;
    for (const c of chunks) { out.set(c, at); at += c.length; }
    return out.buffer;
  }

  const progress = { wasm: 0, data: 0 };
  function track(name) {
    return (value) => {
      progress[name] = value;
      const p = progress.wasm + progress.data;
      bar.style.width = (100 * p).toFixed(1) + "%";
      statusLine.textContent = p < 1 ? `Loading… ${Math.floor(100 * p)} %` : "Starting…";
    };
  }

  // ---- the game ----------------------------------------------------------------
  const Module = {
    canvas,
    arguments: [],
    print: (text) => {
      console.log(text);
      page.out.push(text);
      if (page.out.length > 200) page.out.shift();
    },
    printErr: (text) => {
      console.warn(text);
      page.log.push(text);
      if (page.log.length > 40) page.log.shift();
    },
    preRun: [() => loadStorage(Module)],
    onFramesStart: () => {
      page.started = true;
      cover.style.display = "none";
      canvas.focus();
    },
    storageChanged: flush,
    // The run is over (?levels=N reached, or the game failed): the last
    // picture stays, and so does the game's state for window.tarnvale.
    onGameEnded: (code) => {
      page.ended = true;
      page.exitCode = code;
      flush();
      const said = page.log.filter((l) => !/^tarnvale: (seed|ran|bot:) /.test(l)).slice(-6).join("\n");
      if (code !== 0) { showMessage(said || `The game stopped (code ${code}).`); return; }
      const summary = page.out.filter((l) => /^tarnvale: \d+ levels/.test(l)).pop();
      showNotice(summary ? summary.replace(/^tarnvale: /, "Run over: ").replace(/, peak RSS.*$/, "") +
                           ". Open the page without parameters to play."
                         : "The game was closed. Load the page again to play.");
    },
    // main() ended before the frames began: a bad address, ?help=1.
    onExit: (code) => {
      if (page.started) return; // the end of the frames is onGameEnded's
      page.ended = true;
      page.exitCode = code;
      if (code !== 0) {
        const said = page.log.filter((l) => !/^tarnvale: seed /.test(l)).slice(-8).join("\n");
        const why = code === 2 ? "This address asks for something the game cannot do:\n\n" : "";
        showMessage(why + (said || `The game stopped (code ${code}).`));
      } else if (!page.started) {
        // ?help=1, ?version=1
        showText((page.out.length > 1 ? "Here the options go in the address: ?autoplay=1&levels=3&seed=7\n\n" : "") +
                 page.out.join("\n"));
      }
    },
    onAbort: (what) => {
      page.ended = true;
      showMessage("The game stopped with an error:\n" + what + "\n\n" + page.log.slice(-6).join("\n"));
    },
    setStatus: () => {},
    // Rate and Privacy: a new tab, which gets no hold on this one. A browser
    // that blocks the tab (it came from a frame, not from the touch itself)
    // gets the address as a link to tap.
    openLink: (url) => {
      if (!/^https?:\/\//i.test(url)) { console.warn(`tarnvale: not opening ${url}`); return; }
      let tab = null;
      try { tab = window.open(url, "_blank"); } catch (e) { tab = null; }
      if (tab) {
        try { tab.opener = null; } catch (e) { /* another origin already */ }
        page.links.push(url);
      } else {
        showNotice("The browser kept the page from opening:", url);
      }
    },
  };
  window.Module = Module;

  // The hidden page runs no frames: the game pauses at the event itself, and
  // what it saved is copied out now, while the browser still lets us.
  // Its sound is held too (the game feeds none meanwhile) and goes on when
  // the page is back.
  let soundHeld = false;
  document.addEventListener("visibilitychange", () => {
    page.paused = document.hidden;
    if (Module._tv_page_visibility && page.started) Module._tv_page_visibility(document.hidden ? 1 : 0);
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (document.hidden) {
      if (ctx && ctx.state === "running") { soundHeld = true; ctx.suspend().catch(() => {}); }
      flush();
    } else if (soundHeld) {
      soundHeld = false;
      if (ctx) ctx.resume().catch(() => {});
    }
  });
  window.addEventListener("pagehide", flush);

  // Browsers start sound only after a touch, a click or a key. Until then the
  // game plays silent.
  function unlockAudio() {
    Module.userGestured = true; // the game opens its sound device at the next frame
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === "suspended") ctx.resume();
    if (ctx && ctx.state !== "suspended") {
      for (const type of ["touchend", "mousedown", "keydown"]) window.removeEventListener(type, unlockAudio, true);
    }
  }
  for (const type of ["touchend", "mousedown", "keydown"]) window.addEventListener(type, unlockAudio, true);

  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  document.addEventListener("gesturestart", (e) => e.preventDefault()); // iOS pinch

  function audioState() {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    return ctx ? ctx.state : "none";
  }

  window.tarnvale = {
    page,
    // The game's state for scripts and the browser test (docs/web.md): the
    // screen, the bank and level, the hero, the player's attacks, the levels
    // finished, and the page's own: saves, sound, pause.
    state() {
      let s = { screen: "loading", frames: 0 };
      if (page.started && Module._tv_page_state) {
        try { s = JSON.parse(Module.UTF8ToString(Module._tv_page_state())); } catch (e) { /* the game is gone */ }
      }
      if (page.error) { s.screen = "error"; s.error = page.error; }
      else if (page.text) { s.screen = "text"; s.text = page.text; }
      s.ended = page.ended;
      s.paused = page.paused;
      s.audio = audioState();
      s.canvas = [canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight, window.devicePixelRatio || 1];
      s.notices = page.notices.slice();
      s.links = page.links.slice();
      const st = page.storage;
      s.storage = Object.assign({}, st, { saved: st.loaded && !st.refused && !st.pending && !again && !scheduled });
      return s;
    },
    // Resolves true once everything committed so far is in IndexedDB.
    flush,
  };

  Promise.all([download("tarnvale.wasm", 0.6, track("wasm")), download("tarnvale.data", 0.4, track("data"))])
    .then(([wasm, data]) => {
      Module.wasmBinary = wasm;
      Module.getPreloadedPackage = () => data;
      const script = document.createElement("script");
      script.src = "tarnvale.js";
      script.onerror = () => showMessage("tarnvale.js could not be loaded.");
      document.body.appendChild(script);
    })
    .catch((err) => showMessage("The game's files could not be loaded:\n" + err.message));
})();
