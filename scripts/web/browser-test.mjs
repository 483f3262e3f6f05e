// Plays the browser build in headless Chromium, the way a player on a phone would: opens the
// page from a local server, answers the agreement and presses play when the menu is there,
// drags the paddle with a finger, and checks from the game's own log lines that a match
// started and a ball came off the paddle. Then reloads and checks that what was saved is still
// there, and that Escape works as the back key. Writes a screenshot of the match and the
// figures (JSON) for the benchmark table.
//
//   node browser-test.mjs <site dir> <assets dir> <out dir> <node_modules dir>
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const [siteDir, assetDir, outDir, modulesDir] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(modulesDir), 'index.js'));
const puppeteer = require('puppeteer-core');

const kPhone = { width: 412, height: 915, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const kTimeout = 20000;

function Fail(text) {
  throw new Error(text);
}

// --- the local server: the folder as it is, with the types browsers insist on ---
const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
};
function Serve(dir) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const file = path.resolve(root, '.' + decodeURIComponent(url.pathname));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- where the buttons are: the scene's layout, placed the way the game's canvas places it ---
function LoadScene(name) {
  const file = path.join(assetDir, 'scenes', name + '.json');
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : null;
}
function FindPath(objects, names) {
  const [first, ...rest] = names;
  const o = (objects || []).find((x) => x.name === first);
  if (!o) return null;
  return rest.length ? (() => { const r = FindPath(o.children, rest); return r && [o, ...r]; })() : [o];
}
// Centre of a UI object, in CSS pixels of the page, from its chain of rect transforms below
// the scene's canvas (reference resolution, match between width and height).
function UiPoint(scene, objectPath, view) {
  const chain = FindPath(scene.objects, objectPath.split('/'));
  if (!chain) Fail(`no ${objectPath} in ${scene.scene}`);
  const canvas = chain[0].components.Canvas;
  const [refW, refH] = canvas.referenceResolution;
  const m = canvas.matchWidthOrHeight ?? 0.5;
  const scale = Math.exp((1 - m) * Math.log(view.w / refW) + m * Math.log(view.h / refH));
  // The rect of each level in reference units, centre-origin, y up.
  let rect = { x: 0, y: 0, w: view.w / scale, h: view.h / scale };
  for (const o of chain.slice(1)) {
    const t = (o.components && o.components.RectTransform) || {};
    const [aminX, aminY] = t.anchorMin || [0.5, 0.5];
    const [amaxX, amaxY] = t.anchorMax || [0.5, 0.5];
    const [px, py] = t.position || [0, 0];
    const [sw, sh] = t.size || [100, 100];
    const left = rect.x - rect.w / 2, bottom = rect.y - rect.h / 2;
    const ax0 = left + aminX * rect.w, ax1 = left + amaxX * rect.w;
    const ay0 = bottom + aminY * rect.h, ay1 = bottom + amaxY * rect.h;
    rect = { x: (ax0 + ax1) / 2 + px, y: (ay0 + ay1) / 2 + py, w: ax1 - ax0 + sw, h: ay1 - ay0 + sh };
  }
  return { x: view.x + view.w / 2 + rect.x * scale, y: view.y + view.h / 2 - rect.y * scale };
}
// The game's 9:16 view inside the page, letterboxed as the game does it.
function GameViewRect(width, height) {
  let w = width, h = Math.floor(width * 16 / 9);
  if (width * 16 > height * 9) { h = height; w = Math.floor(height * 9 / 16); }
  return { x: (width - w) / 2, y: (height - h) / 2, w, h };
}

// --- the run ---
const lines = [];
let waiters = [];
function OnLine(text) {
  lines.push({ at: Date.now(), text });
  waiters = waiters.filter((w) => !(w.test(text) && (w.resolve(text), true)));
}
function WaitFor(pattern, what, timeout = kTimeout) {
  const found = lines.find((l) => pattern.test(l.text));
  if (found) return Promise.resolve(found.text);
  return new Promise((resolve, reject) => {
    const w = { test: (t) => pattern.test(t), resolve };
    waiters.push(w);
    setTimeout(() => {
      waiters = waiters.filter((x) => x !== w);
      reject(new Error(`no "${what}" in the page's console within ${timeout / 1000} s`));
    }, timeout);
  });
}
const Sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function FindChromium() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  Fail('no chromium on PATH');
}

const kMatchStarted = /^2 Dafa aya hai\.$/;

// From the first frame to a ball in play: the agreement (on a first visit), the ads consent if it
// follows, then the play button; a build without a menu is in the match already.
async function EnterMatch(page, view, menu, bootsToMenu, from, firstVisit) {
  const started = () => lines.slice(from).some((l) => kMatchStarted.test(l.text));
  while (!lines.slice(from).some((l) => /app: first frame presented/.test(l.text))) await Sleep(100);
  if (bootsToMenu) {
    await Sleep(1500);  // the agreement pops up over the menu
    if (firstVisit) {
      await Tap(page, UiPoint(menu, 'Popups/AgreePolicyPopup/Box/YesAgreed', view));
      await WaitFor(/prefs saved:.*Agreed=1/, 'Agreed saved');
      // The ads consent may follow; its Accept lies over the play button, so either way the
      // next taps lead to the match.
      if (FindPath(menu.objects, ['Popups', 'ConsentPanel', 'Box', 'Accept'])) {
        await Tap(page, UiPoint(menu, 'Popups/ConsentPanel/Box/Accept', view));
      }
    }
    for (let i = 0; i < 4 && !started(); ++i) {
      await Tap(page, UiPoint(menu, 'Canvas/PlayBtn', view));
      await Sleep(1500);
    }
  }
  const end = Date.now() + 30000;
  while (!started()) {
    if (Date.now() > end) Fail('no ball in play (match started) within 30 s');
    await Sleep(100);
  }
}

async function Tap(page, p) {
  await page.touchscreen.tap(p.x, p.y);
  await Sleep(400);
}

// Sweeps the paddle left and right under a finger until the pattern shows, or time is up.
async function DragUntil(page, view, pattern, seconds) {
  const y = view.y + view.h * 0.82;
  const x0 = view.x + view.w * 0.12, x1 = view.x + view.w * 0.88;
  await page.touchscreen.touchStart(view.x + view.w / 2, y);
  const end = Date.now() + seconds * 1000;
  let t = 0;
  try {
    while (Date.now() < end) {
      if (lines.some((l) => pattern.test(l.text))) return true;
      t += 1;
      const x = x0 + (x1 - x0) * (0.5 + 0.5 * Math.sin(t / 9));
      await page.touchscreen.touchMove(x, y);
      await Sleep(30);
    }
    return lines.some((l) => pattern.test(l.text));
  } finally {
    await page.touchscreen.touchEnd();
  }
}

function Median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s.length ? (s[Math.floor((s.length - 1) / 2)] + s[Math.ceil((s.length - 1) / 2)]) / 2 : NaN;
}

function CompressedSize(dir) {
  let total = 0;
  for (const name of fs.readdirSync(dir)) {
    const file = path.join(dir, name);
    if (fs.statSync(file).isFile()) total += zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
  }
  return total;
}

const kPrefs = '/libsdl/PaddleDunk/PaddleDunk/prefs.json';
async function ReadSavedPrefs(page) {
  // What the browser's storage holds, read through the game's own file system once loaded.
  return page.evaluate((file) => {
    try {
      return JSON.parse(new TextDecoder().decode(Module.FS.readFile(file)));
    } catch (e) {
      return null;
    }
  }, kPrefs);
}
function SavedValue(prefs, key) {
  if (!prefs) return undefined;
  const v = (prefs.values || {})[key];
  return v ? (v.i ?? v.f) : undefined;
}

async function Main() {
  fs.mkdirSync(outDir, { recursive: true });
  const server = await Serve(siteDir);
  // Offline: the sandbox ads would otherwise cover the match with their test interstitial.
  const url = `http://127.0.0.1:${server.address().port}/index.html?log-sounds&log-saves&offline`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'paddledunk-browser-'));
  const args = ['--headless=new', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
                '--no-first-run', '--no-default-browser-check', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: FindChromium(), args, headless: true,
                                           defaultViewport: kPhone, userDataDir: profile });
  const figures = {};
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => { Error.stackTraceLimit = 40; });
    page.on('console', (m) => OnLine(m.text()));
    page.on('pageerror', (e) => OnLine('pageerror: ' + (e.stack || e.message)));

    // 1. First visit: the menu (or the match, where the build boots straight into it).
    await page.goto(url, { waitUntil: 'load' });
    const first = await WaitFor(/app: first frame presented/, 'first frame');
    figures.firstFrameMs = Number(/presented ([\d.]+) ms/.exec(first)[1]);
    const css = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.clientWidth, h: c.clientHeight, pw: c.width, ph: c.height };
    });
    if (css.w !== kPhone.width || css.h !== kPhone.height) {
      Fail(`the canvas is ${css.w}x${css.h}, not the phone's ${kPhone.width}x${kPhone.height}`);
    }
    const view = GameViewRect(css.w, css.h);
    const menu = LoadScene('MainMenu');
    const boot = LoadScene('Boot');
    const bootsToMenu = menu && JSON.stringify(boot).includes('"MainMenu"');
    if (!bootsToMenu) console.log('browser test: this build boots straight into the match (no menu yet)');
    await EnterMatch(page, view, menu, bootsToMenu, 0, true);

    // 2. The paddle under a finger: a ball off the paddle sounds BallSoundEffect.
    if (!(await DragUntil(page, view, /audio: oneshot BallSoundEffect/, 40))) {
      Fail('no ball came off the paddle while it was dragged');
    }
    await page.screenshot({ path: path.join(outDir, 'match.png') });
    // Frame time of the match so far: the game's own work in each browser frame.
    const times = await page.evaluate(() => Module.frameTimes.slice());
    figures.medianFrameMs = Math.round(Median(times) * 100) / 100;
    figures.frames = times.length;
    // Stars are collected in play; keep playing a while so a total is saved. A finger that
    // only sweeps may miss them all: then the built-in player plays a round for one.
    if (!(await DragUntil(page, view, /prefs saved:.*Stars=[1-9]/, 30))) {
      console.log('browser test: no star caught by the sweeping finger, the built-in player plays');
      const from = lines.length;
      await page.goto(url + '&autoplay', { waitUntil: 'load' });
      await EnterMatch(page, view, menu, bootsToMenu, from, false);
      await WaitFor(/prefs saved:.*Stars=[1-9]/, 'a star total saved', 90000);
    }

    // 3. Reload: what the game saved last is what it finds.
    const saves = lines.filter((l) => l.text.startsWith('prefs saved:'));
    if (!saves.length) Fail('the game saved nothing before the reload');
    const lastSave = Object.fromEntries(saves[saves.length - 1].text.replace('prefs saved: ', '')
      .split(' ').map((kv) => kv.split('=')));
    await Sleep(500);  // the copy to IndexedDB is asynchronous
    const before = lines.length;
    const reloadAt = Date.now();
    await page.goto(url, { waitUntil: 'load' });
    while (!lines.slice(before).some((l) => /app: first frame presented/.test(l.text))) {
      if (Date.now() - reloadAt > kTimeout) Fail('no first frame after the reload');
      await Sleep(100);
    }
    const prefs = await ReadSavedPrefs(page);
    if (!prefs) Fail(`no ${kPrefs} after the reload`);
    const keys = ['Agreed', 'Stars'].filter((k) => k in lastSave);
    if (bootsToMenu && !keys.includes('Agreed')) Fail('Agreed was never saved');
    if (!keys.includes('Stars')) Fail('no star total was saved before the reload');
    for (const k of keys) {
      const back = SavedValue(prefs, k);
      // The save line writes floats to six places.
      if (back === undefined || Math.abs(Number(back) - Number(lastSave[k])) > 1e-5) {
        Fail(`${k} was ${lastSave[k]} before the reload and is ${back} after`);
      }
      console.log(`browser test: ${k}=${lastSave[k]} kept across the reload`);
    }
    // 4. The phone's back key is Escape in a browser: on the menu it asks whether to leave.
    if (bootsToMenu) {
      await Sleep(1000);
      await page.keyboard.down('Escape');
      await Sleep(300);
      await page.keyboard.up('Escape');
      await WaitFor(/^Exit Button Pressed$/, 'the exit question after Escape', 5000);
    }
    figures.downloadBytesGzip = CompressedSize(siteDir);
    fs.writeFileSync(path.join(outDir, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
    console.log('browser test: passed ' + JSON.stringify(figures));
  } finally {
    fs.writeFileSync(path.join(outDir, 'console.log'), lines.map((l) => l.text).join('\n') + '\n');
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

Main().catch((e) => {
  console.error('browser test: FAILED: ' + e.message);
  process.exit(1);
});
