#!/usr/bin/env node
// make web-serve: serves the built page (build-web/) over HTTP with the MIME
// types a browser wants for WebAssembly and the packed content.
//   node web/serve.js DIR [--host 127.0.0.1] [--port 8080]
// --host 0.0.0.0 lets a phone on the same network open it.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");
const os = require("os");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json",
  ".json": "application/json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".ico": "image/x-icon",
};

function parse(argv) {
  const o = { dir: "build-web", host: "127.0.0.1", port: 8080 };
  const rest = [];
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--host") {
      o.host = argv[++i];
      if (!o.host) {
        console.error("web-serve: --host needs an address, e.g. 127.0.0.1 or 0.0.0.0");
        process.exit(2);
      }
    }
    else if (argv[i] === "--port") o.port = Number(argv[++i]);
    else rest.push(argv[i]);
  }
  if (rest.length) o.dir = rest[0];
  if (!Number.isInteger(o.port) || o.port < 0 || o.port > 65535) {
    console.error(`web-serve: the port must be a number from 0 to 65535`);
    process.exit(2);
  }
  return o;
}

// One request: a file of the folder, or 400 / 403 / 404 / 405.
function answer(root, req, res) {
  if (req.method !== "GET" && req.method !== "HEAD") {
    res.writeHead(405, { "Content-Type": "text/plain", Allow: "GET, HEAD" }).end("only GET and HEAD");
    return;
  }
  // The path of the address, without its query (?autoplay=1) or fragment.
  let rel = String(req.url || "").replace(/[?#].*$/s, "");
  try {
    rel = decodeURIComponent(rel);
  } catch (e) {
    rel = null;
  }
  if (rel !== null && !rel.startsWith("/")) rel = null;
  if (rel === null || rel.includes("\0")) {
    res.writeHead(400, { "Content-Type": "text/plain" }).end("bad address");
    return;
  }
  if (rel.endsWith("/")) rel += "index.html";
  const file = path.resolve(root, "." + rel);
  // Nothing outside the folder, whatever the address says.
  if (file !== root && !file.startsWith(root + path.sep)) {
    res.writeHead(403, { "Content-Type": "text/plain" }).end("forbidden");
    return;
  }
  fs.stat(file, (err, st) => {
    if (err || !st.isFile()) {
      res.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
      return;
    }
    res.writeHead(200, {
      "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
      "Content-Length": st.size,
      "Cache-Control": "no-cache",
    });
    if (req.method === "HEAD") {
      res.end();
      return;
    }
    const stream = fs.createReadStream(file);
    stream.on("error", () => res.destroy());
    stream.pipe(res);
  });
}

// Serves DIR; resolves with the server once it listens (port 0: any free one).
function serve(dir, host, port) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    try {
      answer(root, req, res);
    } catch (e) {
      if (!res.headersSent) res.writeHead(500, { "Content-Type": "text/plain" });
      res.end("server error");
    }
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const o = parse(process.argv.slice(2));
  if (!fs.existsSync(path.join(o.dir, "index.html"))) {
    console.error(`web-serve: ${o.dir}/index.html is missing: run make web first`);
    process.exit(1);
  }
  serve(o.dir, o.host, o.port).then((server) => {
    const port = server.address().port;
    console.log(`web-serve: the game is at http://${o.host === "0.0.0.0" ? "127.0.0.1" : o.host}:${port}/`);
    if (o.host === "0.0.0.0") {
      for (const list of Object.values(os.networkInterfaces()))
        for (const a of list || [])
          if (a.family === "IPv4" && !a.internal) console.log(`web-serve: on this network: http://${a.address}:${port}/`);
    } else {
      console.log("web-serve: for a phone on the same network: make web-serve WEB_HOST=0.0.0.0");
    }
    console.log("web-serve: Ctrl+C stops it");
  }, (err) => {
    console.error(`web-serve: cannot listen on ${o.host}:${o.port}: ${err.message}`);
    process.exit(1);
  });
}
