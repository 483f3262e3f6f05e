// Makes the served folder from the linker's output: the game's files renamed by a hash of their
// content (so a browser or the service worker may keep them for ever), a small build.json that
// names them, the page, its worker, manifest and icons, and gzip and Brotli copies beside every
// file that shrinks. Files of an earlier build are removed.
//
//   node make-site.mjs <linker output dir> <page sources dir> <site dir>
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [outDir, pageDir, siteDir] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node make-site.mjs <linker output dir> <page sources dir> <site dir>');
  process.exit(2);
}

// paddledunk.later.data holds what only the match needs; the page fetches it after the menu's
// first frame (split-assets.mjs).
const kGame = ['paddledunk.js', 'paddledunk.wasm', 'paddledunk.data', 'paddledunk.later.data'];
// Copied as they are; the page and the worker are looked for under these names, so they carry
// no hash and the server sends them for revalidation every time.
const kPage = [
  [pageDir, 'index.html'], [pageDir, 'sw.js'], [pageDir, 'manifest.webmanifest'],
  [outDir, 'icon-192.png'], [outDir, 'icon-512.png'], [outDir, 'icon-maskable-512.png'],
];
// A copy is kept only when it saves at least this share of the file.
const kWorthIt = 0.95;

const Hash = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 16);

fs.mkdirSync(siteDir, { recursive: true });
for (const name of fs.readdirSync(siteDir)) fs.rmSync(path.join(siteDir, name), { recursive: true, force: true });

const record = { build: '', files: {}, page: [] };
const written = [];
for (const name of kGame) {
  const bytes = fs.readFileSync(path.join(outDir, name));
  const ext = path.extname(name);
  const hashed = `${path.basename(name, ext)}.${Hash(bytes)}${ext}`;
  fs.writeFileSync(path.join(siteDir, hashed), bytes);
  record.files[name] = { name: hashed, size: bytes.length };
  written.push(hashed);
}
const pageHashes = [];
for (const [dir, name] of kPage) {
  const bytes = fs.readFileSync(path.join(dir, name));
  fs.writeFileSync(path.join(siteDir, name), bytes);
  if (name !== 'sw.js') record.page.push(name);
  pageHashes.push(Hash(bytes));
  written.push(name);
}
// The build's name covers the page too, so a changed page is fetched anew with its build.
record.build = Hash(Object.values(record.files).map((f) => f.name).concat(pageHashes).join(' '));
const recordText = JSON.stringify(record);
fs.writeFileSync(path.join(siteDir, 'build.json'), recordText + '\n');
written.push('build.json');
// The page carries its build's record too: a first visit starts its downloads without asking
// for build.json first, a round trip less.
const page = path.join(siteDir, 'index.html');
const html = fs.readFileSync(page, 'utf8');
const slot = '<script id="build" type="application/json">{}</script>';
if (!html.includes(slot)) throw new Error('index.html has no slot for the build record');
fs.writeFileSync(page, html.replace(slot, slot.replace('{}', recordText.replace(/</g, '\\u003c'))));

// Debian's brotli tool where it is installed, otherwise node's own encoder (the same library).
function Brotli(file) {
  try {
    return execFileSync('brotli', ['-q', '11', '-c', file], { maxBuffer: 1 << 28 });
  } catch (e) {
    if (e.code !== 'ENOENT') throw e;
  }
  return zlib.brotliCompressSync(fs.readFileSync(file), {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } });
}
let raw = 0, gz = 0, br = 0;
for (const name of written) {
  if (name.endsWith('.png')) continue;  // already compressed
  const file = path.join(siteDir, name);
  const bytes = fs.readFileSync(file);
  const gzip = zlib.gzipSync(bytes, { level: 9 });
  const brotli = Brotli(file);
  raw += bytes.length;
  if (gzip.length < bytes.length * kWorthIt) fs.writeFileSync(file + '.gz', gzip);
  if (brotli.length < bytes.length * kWorthIt) fs.writeFileSync(file + '.br', brotli);
  gz += Math.min(gzip.length, bytes.length);
  br += Math.min(brotli.length, bytes.length);
}
const MB = (n) => (n / 1048576).toFixed(2);
console.log(`make-site: build ${record.build}: ${MB(raw)} MB, gzip ${MB(gz)} MB, brotli ${MB(br)} MB`);
