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
    storage: { refused: false, reason: "", flushes: 0, pending: false, loaded: false },
    log: [],               // the game's stderr, last lines
  };

  function showMessage(text) {
    page.error = text;
    const m = $("message");
    m.textContent = text;
    m.style.display = "block";
    cover.style.display = "none";
  }

  let noticeShown = false;
  function showNoticeOnce(text) {
    if (noticeShown) return;
    noticeShown = true;
    const n = $("notice");
    n.firstElementChild.textContent = text;
    n.style.display = "block";
    n.lastElementChild.onclick = () => { n.style.display = "none"; };
  }

  // ---- the URL parameters become the command line ---------------------------
  // ?autoplay=1&levels=3&seed=7&ads=instant -> --autoplay --levels 3 --seed 7 --ads instant
  // The game checks the values as it checks a command line; the page only
  // knows which options are switches and which make no sense in a browser.
  const SWITCHES = new Set(["autoplay", "autoplay-arena", "arena", "uncapped", "fps", "help", "version"]);
  const NOT_HERE = new Set(["headless", "data-dir", "report", "record", "replay", "screenshot", "frames"]);
  function argumentsFromUrl(search) {
    const args = [];
    const problems = [];
    for (const [key, value] of new URLSearchParams(search)) {
      if (NOT_HERE.has(key)) {
        problems.push(`'${key}' is not available in the browser`);
      } else if (SWITCHES.has(key)) {
        if (value === "" || value === "1" || value === "true") args.push("--" + key);
        else if (value !== "0" && value !== "false") problems.push(`'${key}' is a switch: give it 1 or 0, not '${value}'`);
      } else if (!/^[a-z][a-z0-9-]*$/.test(key)) {
        problems.push(`'${key}' is not an option`);
      } else {
        args.push("--" + key, value);
      }
    }
    return { args, problems };
  }

  const { args, problems } = argumentsFromUrl(location.search);
  if (problems.length) {
    showMessage("This address asks for something the game cannot do:\n  " + problems.join("\n  ") +
                "\n\nRemove it from the address and load the page again.");
    page.ended = true;
    window.tarnvale = { state: () => ({ screen: "error" }), page };
    return;
  }

  // ---- saves: the data folder lives in IndexedDB ------------------------------
  let FSref = null;
  let again = false;
  function storageFailed(err) {
    page.storage.refused = true;
    page.storage.reason = String(err && (err.message || err.name || err));
    showNoticeOnce("This browser does not let the game keep its progress here (private browsing or no space?). " +
                   "You can play, but nothing will be saved.");
  }
  // Every commit of prefs.db or notifications.db asks for a copy; copies in
  // flight are never doubled, one more follows when asked meanwhile.
  function flush() {
    if (!FSref || page.storage.refused || !page.storage.loaded) return;
    if (page.storage.pending) { again = true; return; }
    page.storage.pending = true;
    FSref.syncfs(false, (err) => {
      page.storage.pending = false;
      if (err) { storageFailed(err); return; }
      page.storage.flushes++;
      if (again) { again = false; flush(); }
    });
  }

  function mountStorage(Module) {
    const FS = Module.FS;
    FSref = FS;
    try { FS.mkdir(DATA_DIR); } catch (e) { /* there already */ }
    let idb = null;
    try { idb = window.indexedDB; } catch (e) { idb = null; }
    if (!idb) { storageFailed("no IndexedDB"); return; }
    try {
      FS.mount(FS.filesystems.IDBFS, {}, DATA_DIR);
    } catch (e) { storageFailed(e); return; }
    Module.addRunDependency("tarnvale-saves");
    FS.syncfs(true, (err) => {
      if (err) storageFailed(err);
      else page.storage.loaded = true;
      Module.removeRunDependency("tarnvale-saves");
    });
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
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.warn(text);
      page.log.push(text);
      if (page.log.length > 40) page.log.shift();
    },
    preRun: [() => mountStorage(Module)],
    onFramesStart: () => {
      page.started = true;
      cover.style.display = "none";
      canvas.focus();
    },
    storageChanged: flush,
    onGameEnded: () => { page.ended = true; flush(); },
    onExit: (code) => {
      page.ended = true;
      page.exitCode = code;
      if (code !== 0) {
        const said = page.log.filter((l) => !/^tarnvale: seed /.test(l)).slice(-8).join("\n");
        showMessage(said || `The game stopped (code ${code}).`);
      }
    },
    onAbort: (what) => {
      page.ended = true;
      showMessage("The game stopped with an error:\n" + what + "\n\n" + page.log.slice(-6).join("\n"));
    },
    setStatus: () => {},
  };
  window.Module = Module;

  // The hidden page runs no frames: the game pauses at the event itself, and
  // what it saved is copied out now, while the browser still lets us.
  document.addEventListener("visibilitychange", () => {
    if (Module._tv_page_visibility && page.started) Module._tv_page_visibility(document.hidden ? 1 : 0);
    if (document.hidden) flush();
  });
  window.addEventListener("pagehide", flush);

  // Browsers start sound only after a touch, a click or a key. Until then the
  // game plays silent.
  function unlockAudio() {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === "suspended") ctx.resume();
    if (ctx && ctx.state !== "suspended") {
      for (const type of ["touchend", "mousedown", "keydown"]) window.removeEventListener(type, unlockAudio, true);
    }
  }
  for (const type of ["touchend", "mousedown", "keydown"]) window.addEventListener(type, unlockAudio, true);

  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  document.addEventListener("gesturestart", (e) => e.preventDefault()); // iOS pinch

  window.tarnvale = {
    page,
    // The game's state for scripts and tests: screen, coins, level, hero...
    state() {
      if (!page.started || !Module._tv_page_state) return { screen: page.error ? "error" : "loading" };
      return JSON.parse(Module.UTF8ToString(Module._tv_page_state()));
    },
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
