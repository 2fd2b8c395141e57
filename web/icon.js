#!/usr/bin/env node
// Draws the page's home-screen icon (a gold sword on the night-blue of the
// loading screen) as PNG files: node web/icon.js OUT_DIR 192 512
// Drawn from distance functions, so every size is sharp; the sword keeps to
// the middle 80 %, the safe zone of a "maskable" icon.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

function crc32(buf) {
  let c, crc = 0xffffffff;
  for (let n = 0; n < buf.length; n++) {
    c = (crc ^ buf[n]) & 0xff;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crc = (crc >>> 8) ^ c;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

function png(size, pixel) {
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    raw[y * (size * 4 + 1)] = 0; // no filter
    for (let x = 0; x < size; x++) {
      const [r, g, b, a] = pixel((x + 0.5) / size, (y + 0.5) / size, 1 / size);
      const o = y * (size * 4 + 1) + 1 + x * 4;
      raw[o] = r; raw[o + 1] = g; raw[o + 2] = b; raw[o + 3] = a;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; ihdr[9] = 6; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", zlib.deflateSync(raw, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// Distance from p to the segment a-b.
function segment(px, py, ax, ay, bx, by) {
  const dx = bx - ax, dy = by - ay;
  const t = Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}

const NIGHT = [16, 20, 28], GOLD = [242, 193, 78], STEEL = [232, 228, 216], GRIP = [120, 72, 40];

function mix(a, b, t) { return a.map((v, i) => v + (b[i] - v) * t); }

function sword(x, y, px) {
  const cover = (d, w) => Math.max(0, Math.min(1, (w - d) / px + 0.5)); // antialiased coverage
  let c = NIGHT;
  // a gold ring
  const r = Math.hypot(x - 0.5, y - 0.5);
  c = mix(c, GOLD, cover(Math.abs(r - 0.34), 0.018));
  // the blade, the guard, the grip and the pommel, along the diagonal
  c = mix(c, STEEL, cover(segment(x, y, 0.30, 0.70, 0.72, 0.28), 0.045));
  c = mix(c, GOLD, cover(segment(x, y, 0.24, 0.58, 0.42, 0.76), 0.03));
  c = mix(c, GRIP, cover(segment(x, y, 0.22, 0.78, 0.31, 0.69), 0.028));
  c = mix(c, GOLD, cover(Math.hypot(x - 0.2, y - 0.8), 0.04));
  return [...c.map(Math.round), 255];
}

const [out, ...sizes] = process.argv.slice(2);
if (!out || !sizes.length) {
  console.error("usage: node web/icon.js OUT_DIR SIZE...");
  process.exit(2);
}
for (const s of sizes) fs.writeFileSync(path.join(out, `icon-${s}.png`), png(Number(s), sword));
