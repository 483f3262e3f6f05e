// Our static server (serve.mjs) against a copy of the site with a link and a secret beside it:
// what it refuses, and the encoding, type and caching it sends.
//
//   node serve-test.mjs <site dir>
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { Serve } from './serve.mjs';

const [siteDir] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'paddledunk-serve-'));
const root = path.join(work, 'site');
fs.cpSync(siteDir, root, { recursive: true });
fs.writeFileSync(path.join(work, 'secret.txt'), 'not for the web');
fs.symlinkSync(path.join(work, 'secret.txt'), path.join(root, 'link.txt'));
fs.symlinkSync(path.join(root, 'build.json'), path.join(root, 'inside-link.json'));
fs.writeFileSync(path.join(root, '.hidden'), 'hidden');
const build = JSON.parse(fs.readFileSync(path.join(root, 'build.json')));
const wasm = build.files['paddledunk.wasm'].name;

function Ask(port, method, target, headers = {}) {
  return new Promise((resolve, reject) => {
    // A raw target: the client must not tidy "..", which is what is being tried.
    const req = http.request({ host: '127.0.0.1', port, method, path: target, headers }, (res) => {
      let size = 0;
      res.on('data', (c) => { size += c.length; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, size }));
    });
    req.on('error', reject);
    req.end();
  });
}

const br = { 'Accept-Encoding': 'gzip, deflate, br' };
const cases = [
  // method, path, request headers, status, and the headers that must come back
  ['GET', '/', br, 200, { 'content-type': 'text/html; charset=utf-8', 'content-encoding': 'br', 'cache-control': 'no-cache' }],
  ['GET', '/index.html', { 'Accept-Encoding': 'gzip' }, 200, { 'content-encoding': 'gzip' }],
  ['GET', '/index.html', { 'Accept-Encoding': 'br;q=0, gzip;q=0.5' }, 200, { 'content-encoding': 'gzip' }],
  ['GET', '/index.html', {}, 200, { 'content-encoding': undefined }],
  ['GET', '/sw.js', br, 200, { 'content-type': 'text/javascript; charset=utf-8', 'cache-control': 'no-cache' }],
  ['GET', '/build.json', br, 200, { 'content-type': 'application/json', 'cache-control': 'no-cache' }],
  ['GET', '/' + wasm, br, 200, { 'content-type': 'application/wasm', 'content-encoding': 'br',
                                 'cache-control': 'public, max-age=31536000, immutable', vary: 'Accept-Encoding' }],
  ['HEAD', '/' + wasm, br, 200, { 'content-encoding': 'br' }],
  ['GET', '/manifest.webmanifest', {}, 200, { 'content-type': 'application/manifest+json' }],
  ['GET', '/icon-192.png', br, 200, { 'content-type': 'image/png', 'content-encoding': undefined }],
  ['POST', '/index.html', {}, 405, { allow: 'GET, HEAD' }],
  ['PUT', '/x', {}, 405, {}],
  ['GET', '/../secret.txt', {}, 404, {}],
  ['GET', '/%2e%2e/secret.txt', {}, 404, {}],
  ['GET', '/%2E%2E%2Fsecret.txt', {}, 404, {}],
  ['GET', '/icons/..%2f..%2fsecret.txt', {}, 404, {}],
  ['GET', '/..%5csecret.txt', {}, 404, {}],
  ['GET', '/%252e%252e/secret.txt', {}, 404, {}],
  ['GET', '/index.html%00.png', {}, 404, {}],
  ['GET', '/%zz', {}, 404, {}],
  ['GET', '/link.txt', {}, 404, {}],
  ['GET', '/inside-link.json', {}, 404, {}],
  ['GET', '/.hidden', {}, 404, {}],
  ['GET', 'http://example.com/index.html', {}, 404, {}],
  ['GET', '/missing.js', {}, 404, {}],
];

const server = await Serve(root, 0, '127.0.0.1');
const { port } = server.address();
let failed = 0;
try {
  for (const [method, target, headers, status, want] of cases) {
    const got = await Ask(port, method, target, headers);
    const wrong = [];
    if (got.status !== status) wrong.push(`status ${got.status}`);
    for (const [k, v] of Object.entries(want)) {
      if (got.headers[k] !== v) wrong.push(`${k}: ${got.headers[k]}`);
    }
    if (method === 'HEAD' && got.size !== 0) wrong.push('a body');
    if (wrong.length) {
      ++failed;
      console.error(`serve test: ${method} ${target}: wanted ${status} ${JSON.stringify(want)}, got ${wrong.join(', ')}`);
    }
  }
  // An unchanged file is not sent again.
  const first = await Ask(port, 'GET', '/index.html', br);
  const again = await Ask(port, 'GET', '/index.html', { ...br, 'If-None-Match': first.headers.etag });
  if (again.status !== 304) {
    ++failed;
    console.error(`serve test: a matching ETag got ${again.status}, not 304`);
  }
} finally {
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
if (failed) {
  console.error(`serve test: FAILED`);
  process.exit(1);
}
console.log("serve test: passed");
