// Measures whether rounds played by the browser build replay identically on the native build:
// opens the page in headless Chromium with the built-in player (?autoplay&offline&proofs), lets
// it play for a while, takes the proof of every round that ended in a game over out of the
// page's memory, and replays each with the native game's --verify-proof. The browser build has
// an id of its own, so each proof is given the native build's id first: what is measured is the
// simulation alone.
//
//   node proof-determinism.mjs <site dir> <native paddledunk> <out dir> <node_modules dir> [seconds]
import { createRequire } from 'node:module';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const [siteDir, nativeGame, outDir, modulesDir, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 240);
const require = createRequire(path.join(path.resolve(modulesDir), 'index.js'));
const puppeteer = require('puppeteer-core');

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                 '.data': 'application/octet-stream', '.png': 'image/png',
                 '.webmanifest': 'application/manifest+json' };
function Serve(dir) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const file = path.resolve(root, '.' + decodeURIComponent(url.pathname));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function Main() {
  fs.mkdirSync(outDir, { recursive: true });
  const server = await Serve(siteDir);
  const url = `http://127.0.0.1:${server.address().port}/index.html?offline&autoplay&proofs`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'paddledunk-proofs-'));
  const args = ['--headless=new', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
                '--no-first-run', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', args,
    headless: true, userDataDir: profile,
    defaultViewport: { width: 412, height: 915, deviceScaleFactor: 2, isMobile: true, hasTouch: true } });
  let proofs = [];
  try {
    const page = await browser.newPage();
    let overs = 0;
    page.on('console', (m) => {
      const t = m.text();
      if (t.includes('Game Over')) overs++;
      console.error('page: ' + t);
    });
    page.on('pageerror', (e) => console.error('pageerror: ' + (e.stack || e.message)));
    await page.goto(url, { waitUntil: 'load' });
    await new Promise((r) => setTimeout(r, seconds * 1000));
    console.error(`page: ${overs} game overs seen`);
    proofs = await page.evaluate(() => FS.readdir('/tmp').filter((f) => f.startsWith('proof-'))
      .map((f) => FS.readFile('/tmp/' + f, { encoding: 'utf8' })));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  const nativeId = execFileSync(nativeGame, ['--build-id']).toString().trim();
  let same = 0, gameSeconds = 0;
  const rows = [];
  proofs.forEach((text, i) => {
    const p = JSON.parse(text);
    const browserId = p.build;
    p.build = nativeId;
    const file = path.join(outDir, `browser-proof-${i + 1}.json`);
    fs.writeFileSync(file, JSON.stringify(p));
    const r = spawnSync(nativeGame, ['--verify-proof', file], { encoding: 'utf8' });
    const verdict = JSON.parse(r.stdout.trim().split('\n').pop());
    if (verdict.ok) same++;
    gameSeconds += p.gameSeconds;
    rows.push({ round: i + 1, claimed: p.score, replayed: verdict.score, ok: verdict.ok,
                reason: verdict.reason, gameSeconds: p.gameSeconds, frames: p.frames.length,
                browserBuild: browserId });
  });
  const summary = { rounds: proofs.length, identical: same, gameSeconds, rows };
  fs.writeFileSync(path.join(outDir, 'proof-determinism.json'), JSON.stringify(summary, null, 1));
  console.log(JSON.stringify({ rounds: proofs.length, identical: same,
                               gameSeconds: Math.round(gameSeconds) }));
}

Main().catch((e) => { console.error(e); process.exit(1); });
