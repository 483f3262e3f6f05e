// What the browser test and the browser benchmark share: headless Chromium, our own server in
// front of a site folder that can be swapped for another build, each page's console, and where
// the scene files put the game's buttons on the page.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { Handler } from './serve.mjs';

export const kPhone = { width: 412, height: 915, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
export const kTimeout = 20000;
export const Sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function Fail(text) {
  throw new Error(text);
}

// Our server on a port of its own; `Use` points it at another folder (a new build) while the
// address stays, and `Stop`/`Start` take it off the network and back.
export async function Site(dir) {
  let handler = Handler(dir);
  let server = null;
  let port = 0;
  const site = {
    Use(other) { handler = Handler(other); },
    async Start() {
      server = http.createServer((req, res) => handler(req, res));
      await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
      port = server.address().port;
      site.origin = `http://127.0.0.1:${port}`;
    },
    async Stop() {
      if (!server) return;
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
      server = null;
    },
  };
  await site.Start();
  return site;
}

function FindChromium() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  Fail('no chromium on PATH');
}

// Chromium with a profile of its own, as a phone; the autoplay policy is the browser's own
// default, stated so that no headless default can loosen it.
export async function Launch(modulesDir) {
  const require = createRequire(path.join(path.resolve(modulesDir), 'index.js'));
  const puppeteer = require('puppeteer-core');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'paddledunk-browser-'));
  const args = ['--headless=new', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
                '--no-first-run', '--no-default-browser-check', `--user-data-dir=${profile}`,
                '--autoplay-policy=document-user-activation-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: FindChromium(), args, headless: true,
                                           defaultViewport: kPhone, userDataDir: profile });
  browser.profileDir = profile;
  return browser;
}

export async function Close(browser) {
  await browser.close();
  fs.rmSync(browser.profileDir, { recursive: true, force: true });
}

// One page's console: every line with its kind (log, info, warn, error), and waits for lines.
export function Watch(page, all = []) {
  const log = { lines: [], waiters: [] };
  log.Add = (kind, text) => {
    const line = { at: Date.now(), kind, text };
    log.lines.push(line);
    all.push(line);
    log.waiters = log.waiters.filter((w) => !(w.test(text) && (w.resolve(text), true)));
  };
  page.on('console', (m) => log.Add(m.type(), m.text()));
  page.on('pageerror', (e) => log.Add('pageerror', 'pageerror: ' + (e.stack || e.message)));
  page.on('response', (r) => { if (r.status() >= 400) log.Add('http', `${r.status()} ${r.url()}`); });
  log.Has = (pattern, from = 0) => log.lines.slice(from).some((l) => pattern.test(l.text));
  // Where the first line that matches stands, or -1: for checks of what came before what.
  log.IndexOf = (pattern) => log.lines.findIndex((l) => pattern.test(l.text));
  log.WaitFor = (pattern, what, timeout = kTimeout, from = 0) => {
    const found = log.lines.slice(from).find((l) => pattern.test(l.text));
    if (found) return Promise.resolve(found.text);
    return new Promise((resolve, reject) => {
      const w = { test: (t) => pattern.test(t), resolve };
      log.waiters.push(w);
      setTimeout(() => {
        log.waiters = log.waiters.filter((x) => x !== w);
        reject(new Error(`no "${what}" in the page's console within ${timeout / 1000} s`));
      }, timeout);
    });
  };
  return log;
}

// --- where the buttons are: the scene's layout, placed the way the game's canvas places it ---
export function LoadScene(assetDir, name) {
  const file = path.join(assetDir, 'scenes', name + '.json');
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : null;
}
export function FindPath(objects, names) {
  const [first, ...rest] = names;
  const o = (objects || []).find((x) => x.name === first);
  if (!o) return null;
  return rest.length ? (() => { const r = FindPath(o.children, rest); return r && [o, ...r]; })() : [o];
}
// Centre of a UI object, in CSS pixels of the page, from its chain of rect transforms below
// the scene's canvas (reference resolution, match between width and height).
export function UiPoint(scene, objectPath, view) {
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
    const [pvx, pvy] = t.pivot || [0.5, 0.5];
    const left = rect.x - rect.w / 2, bottom = rect.y - rect.h / 2;
    const ax0 = left + aminX * rect.w, ax1 = left + amaxX * rect.w;
    const ay0 = bottom + aminY * rect.h, ay1 = bottom + amaxY * rect.h;
    // The position places the pivot; the rect's centre lies half its size away from a pivot at
    // a corner or edge.
    rect = { x: (ax0 + ax1) / 2 + px + (0.5 - pvx) * sw, y: (ay0 + ay1) / 2 + py + (0.5 - pvy) * sh,
             w: ax1 - ax0 + sw, h: ay1 - ay0 + sh };
  }
  return { x: view.x + view.w / 2 + rect.x * scale, y: view.y + view.h / 2 - rect.y * scale };
}
// The game's 9:16 view inside the page, letterboxed as the game does it.
export function GameViewRect(width, height) {
  let w = width, h = Math.floor(width * 16 / 9);
  if (width * 16 > height * 9) { h = height; w = Math.floor(height * 9 / 16); }
  return { x: (width - w) / 2, y: (height - h) / 2, w, h };
}
// The rect the game's canvases lay out in, as the game fits its view to the page: a phone's
// shape (9:16 to 9:21) is filled, anything wider gets bars at the sides, anything taller above
// and below. Buttons anchored to an edge are found only in this one.
export function UiViewRect(width, height) {
  let w = width, h = height;
  if (width * 16 > height * 9) w = Math.floor(height * 9 / 16);
  else if (width * 21 < height * 9) h = Math.floor(width * 21 / 9);
  return { x: (width - w) / 2, y: (height - h) / 2, w, h };
}

export async function Tap(page, p) {
  await page.touchscreen.tap(p.x, p.y);
  await Sleep(400);
}
