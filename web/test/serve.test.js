// web/serve.js: the types a browser needs, and nothing served from outside
// the folder whatever the address, without the server falling over.
//   node --test web/test/
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const { serve } = require("../serve");

function get(port, rawPath, method = "GET") {
  return new Promise((resolve, reject) => {
    // A raw request: http.get would tidy "../" away before it is sent.
    const req = http.request({ host: "127.0.0.1", port, method, path: rawPath }, (res) => {
      let body = "";
      res.setEncoding("latin1");
      res.on("data", (c) => (body += c));
      res.on("end", () => resolve({ status: res.statusCode, type: res.headers["content-type"], length: res.headers["content-length"], body }));
    });
    req.on("error", reject);
    req.end();
  });
}

test("serves the page's files with their types and refuses the rest", async () => {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-serve-"));
  const dir = path.join(top, "site");
  fs.mkdirSync(path.join(dir, "sub"), { recursive: true });
  fs.writeFileSync(path.join(dir, "index.html"), "<!doctype html>");
  fs.writeFileSync(path.join(dir, "tarnvale.wasm"), Buffer.from([0, 0x61, 0x73, 0x6d]));
  fs.writeFileSync(path.join(dir, "tarnvale.data"), "data");
  fs.writeFileSync(path.join(dir, "tarnvale.js"), "1");
  fs.writeFileSync(path.join(dir, "manifest.webmanifest"), "{}");
  fs.writeFileSync(path.join(dir, "sub", "index.html"), "sub");
  fs.writeFileSync(path.join(top, "secret.txt"), "secret");
  const server = await serve(dir, "127.0.0.1", 0);
  const port = server.address().port;
  try {
    const cases = [
      ["/", 200, "text/html; charset=utf-8"],
      ["/?autoplay=1&levels=1", 200, "text/html; charset=utf-8"],
      ["/tarnvale.wasm", 200, "application/wasm"],
      ["/tarnvale.data", 200, "application/octet-stream"],
      ["/tarnvale.js", 200, "text/javascript; charset=utf-8"],
      ["/manifest.webmanifest", 200, "application/manifest+json"],
      ["/sub/", 200, "text/html; charset=utf-8"],
      ["/sub", 404],
      ["/missing.js", 404],
      ["/../secret.txt", 403],
      ["/%2e%2e/secret.txt", 403],
      ["/sub/../index.html", 200, "text/html; charset=utf-8"],
      ["*", 400],
      ["/sub/..%2f..%2fsecret.txt", 403],
      ["/%00", 400],
      ["/index.html%00.js", 400],
      ["/%E0%A4%A", 400],
    ];
    for (const [p, status, type] of cases) {
      const r = await get(port, p);
      assert.strictEqual(r.status, status, `${p}: status`);
      if (type) assert.strictEqual(r.type, type, `${p}: type`);
      assert.ok(!r.body.includes("secret"), `${p}: served a file from outside the folder`);
    }
    const head = await get(port, "/tarnvale.data", "HEAD");
    assert.strictEqual(head.status, 200);
    assert.strictEqual(head.length, "4");
    assert.strictEqual((await get(port, "/", "POST")).status, 405);
    // Still standing after all of that.
    assert.strictEqual((await get(port, "/tarnvale.wasm")).status, 200);
  } finally {
    server.close();
    fs.rmSync(top, { recursive: true, force: true });
  }
});
