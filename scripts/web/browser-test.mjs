// Plays the browser build in headless Chromium, the way a player on a phone would, through our
// own server (serve.mjs):
//  - a first visit: the agreement, the play button, a finger dragging the paddle until a ball
//    comes off it; the service worker installs and takes the page; the log arrives at the
//    console's right levels
//  - a second tab is refused, and the tab it hides holds the match's time
//  - a reload keeps what was saved; a reload with the network gone reaches the menu
//  - a new build on the server is downloaded in the background and runs at the next start,
//    with the saved data kept
//  - the back key's exit question and its Yes leave the page or say it may be closed
//  - fresh profiles: sound runs after the first tap, whichever first-start button it is
//  - a phone held sideways gets the card and holds the game; a desktop window does not
//  - the match's files come after the menu's first frame; a loading screen opened before they
//    arrive waits for them
//  - against our scores service on this machine: the invitation's Join signs in, a round to
//    its game over is sent with its proof, the service replays and stores it, and the board
//    shows the player's rank, "(you)" marked
// Writes screenshots (the match, the loading picture half-way, the sideways card, the
// maskable icon under a round mask, the loading screen waiting for the match's files) and the
// figures (JSON) into the out folder.
//
//   node browser-test.mjs <site dir> <assets dir> <out dir> <node_modules dir> <linker output dir> <page dir>
//     [<scores service binary> <native game binary>]
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  Close, Fail, FindPath, GameViewRect, kPhone, kTimeout, Launch, LoadScene, Site, Sleep, Tap,
  UiPoint, UiViewRect, Watch,
} from './browser-lib.mjs';

const [siteDir, assetDir, outDir, modulesDir, linkDir, pageDir, scoresBin, nativeGame] = process.argv.slice(2);
const kQuery = '/index.html?log-sounds&log-saves&offline';
const kMatchStarted = /^2 Dafa aya hai\.$/;
const kFirstFrame = /app: first frame presented/;
const kMenuFrame = /app: first frame of MainMenu presented ([\d.]+) ms/;
const kLaterIn = /page: the match's files are in/;
// What the game says when a picture or sound it asks for is not in its file system.
const kMissing = /missing sprite|audio: no clip/;
const all = [];  // every page's console, for the record

// What must hold, said as it should be; `seen` tells what was there instead.
function Check(ok, text, seen = '') {
  if (!ok) Fail(`not so: ${text}${seen ? ` (${seen})` : ''}`);
  console.log(`browser test: ${text}${seen ? ` (${seen})` : ''}`);
}

// From the first frame to a ball in play: the agreement (on a first visit), the ads consent if it
// follows, then the play button.
async function EnterMatch(page, log, view, menu, from, firstVisit) {
  const started = () => log.Has(kMatchStarted, from);
  await log.WaitFor(kFirstFrame, 'first frame', kTimeout, from);
  await Sleep(1500);  // the agreement pops up over the menu
  if (firstVisit) {
    await Tap(page, UiPoint(menu, 'Popups/AgreePolicyPopup/Box/YesAgreed', view));
    await log.WaitFor(/prefs saved:.*Agreed=1/, 'Agreed saved');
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
  const end = Date.now() + 30000;
  while (!started()) {
    if (Date.now() > end) Fail('no ball in play (match started) within 30 s');
    await Sleep(100);
  }
}

// Sweeps the paddle left and right under a finger until the pattern shows, or time is up.
async function DragUntil(page, log, view, pattern, seconds) {
  const y = view.y + view.h * 0.82;
  const x0 = view.x + view.w * 0.12, x1 = view.x + view.w * 0.88;
  await page.touchscreen.touchStart(view.x + view.w / 2, y);
  const end = Date.now() + seconds * 1000;
  let t = 0;
  let roundFrom = log.lines.length;
  try {
    while (Date.now() < end) {
      if (log.Has(pattern)) return true;
      // A round lost before a ball met the paddle: lift and tap again, as a player would, and
      // go on sweeping in the next one.
      if (log.Has(/^Game Over$/, roundFrom)) {
        roundFrom = log.lines.length;
        await page.touchscreen.touchEnd();
        await Sleep(300);
        await page.touchscreen.touchStart(view.x + view.w / 2, y);
      }
      t += 1;
      const x = x0 + (x1 - x0) * (0.5 + 0.5 * Math.sin(t / 9));
      await page.touchscreen.touchMove(x, y);
      await Sleep(30);
    }
    return log.Has(pattern);
  } finally {
    await page.touchscreen.touchEnd();
  }
}

function Median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s.length ? (s[Math.floor((s.length - 1) / 2)] + s[Math.ceil((s.length - 1) / 2)]) / 2 : NaN;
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

const GameTime = (page) => page.evaluate(() => Module._PaddleDunkGameTime(Module.gamePage));
const Shown = (page, id) => page.evaluate((i) => document.getElementById(i).classList.contains('shown'), id);

// A reload that must get to the game's first frame; what the page's console said from then on.
async function Reload(page, log, url) {
  const from = log.lines.length;
  await page.goto(url, { waitUntil: 'load' });
  await log.WaitFor(kFirstFrame, 'first frame after a reload', kTimeout, from);
  return from;
}

// A copy of the build that differs from it: another name, the same game.
function MakeOtherBuild(work) {
  const out = path.join(work, 'out'), site = path.join(work, 'site');
  fs.cpSync(linkDir, out, { recursive: true });
  fs.appendFileSync(path.join(out, 'paddledunk.js'), '\n// the next build\n');
  execFileSync('node', [path.join(path.dirname(new URL(import.meta.url).pathname), 'make-site.mjs'),
                        out, pageDir, site], { stdio: 'ignore' });
  return { dir: site, build: JSON.parse(fs.readFileSync(path.join(site, 'build.json'))).build };
}

async function MainProfile(browser, site, figures, menu) {
  const url = site.origin + kQuery;
  const page = (await browser.pages())[0] || await browser.newPage();
  const log = Watch(page, all);

  // 1. First visit, to the match.
  await page.goto(url, { waitUntil: 'load' });
  const first = await log.WaitFor(kFirstFrame, 'first frame');
  figures.firstFrameMs = Number(/presented ([\d.]+) ms/.exec(first)[1]);
  const css = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.clientWidth, h: c.clientHeight };
  });
  if (css.w !== kPhone.width || css.h !== kPhone.height) {
    Fail(`the canvas is ${css.w}x${css.h}, not the phone's ${kPhone.width}x${kPhone.height}`);
  }
  const view = GameViewRect(css.w, css.h);
  await log.WaitFor(/page: service worker ready/, 'the service worker ready');
  const menuAt = log.IndexOf(kMenuFrame), laterAt = log.IndexOf(kLaterIn);
  const workerAt = log.IndexOf(/page: service worker ready/);
  Check(menuAt >= 0 && laterAt > menuAt && workerAt > laterAt,
        'the match\'s files arrive after the menu\'s first frame, the service worker after them',
        log.lines[laterAt] ? log.lines[laterAt].text : 'never');
  const end = Date.now() + 5000;
  while (!(await page.evaluate(() => !!navigator.serviceWorker.controller))) {
    if (Date.now() > end) Fail('the service worker installed but does not serve the page');
    await Sleep(100);
  }
  Check(true, 'the service worker installs and serves the page');
  // The worker answers for the build's files and leaves everything else to the network.
  const answered = {};
  const onResponse = (r) => { answered[new URL(r.url()).pathname] = r.fromServiceWorker(); };
  page.on('response', onResponse);
  const hashed = await page.evaluate(() => JSON.parse(document.getElementById('build').textContent)
    .files['paddledunk.js'].name);
  await page.evaluate((name) => Promise.all([fetch(name), fetch('online/ping')]), hashed);
  await Sleep(200);
  page.off('response', onResponse);
  Check(answered['/' + hashed] === true && answered['/online/ping'] === false,
        'the worker serves the build\'s files and leaves other requests to the network',
        JSON.stringify(answered));
  const build = await page.evaluate(() => Module.build);
  // The game's own lines at their levels: the ordinary ones are no warnings.
  const firstLine = log.lines.find((l) => kFirstFrame.test(l.text));
  Check(firstLine.kind === 'log', 'an ordinary line of the game arrives as console.log', firstLine.kind);
  await EnterMatch(page, log, view, menu, 0, true);

  // 2. The paddle under a finger: a ball off the paddle sounds BallSoundEffect.
  if (!(await DragUntil(page, log, view, /audio: oneshot BallSoundEffect/, 40))) {
    Fail('no ball came off the paddle while it was dragged');
  }
  await page.screenshot({ path: path.join(outDir, 'match.png') });
  const times = await page.evaluate(() => Module.frameTimes.slice());
  figures.medianFrameMs = Math.round(Median(times) * 100) / 100;
  figures.frames = times.length;

  // 3. A second tab of the same browser: refused, and the match's tab, hidden behind it, saves
  // and holds its time.
  const before = await GameTime(page);
  const second = await browser.newPage();
  const secondLog = Watch(second, all);
  await second.goto(url, { waitUntil: 'load' });
  await second.bringToFront();
  await secondLog.WaitFor(/another tab of this browser is playing/, 'the second tab refused', 5000);
  Check(await Shown(second, 'message'), 'a second tab is refused with a card');
  Check(!secondLog.Has(kFirstFrame), 'no game runs in the second tab');
  Check(await page.evaluate(() => document.visibilityState === 'hidden'), 'the first tab is hidden behind the second');
  await log.WaitFor(/page: the tab is hidden/, 'the hidden tab seen', 5000);
  await Sleep(2000);
  const hidden = await GameTime(page);
  const shownAt = Date.now();
  await second.close();
  await page.bringToFront();
  await log.WaitFor(/page: the tab is shown again/, 'the tab shown again', 5000);
  await Sleep(1500);
  const shownAgain = await GameTime(page);
  const wall = (Date.now() - shownAt) / 1000;
  Check(hidden - before < 0.25, 'a hidden tab holds the match\'s time', `${(hidden - before).toFixed(2)} s of it in 2 s hidden`);
  // The first frame back spans the hidden time: it must not count as play.
  Check(shownAgain - hidden > 0.5 && shownAgain - hidden <= wall + 0.05,
        'once the tab is shown the match\'s time moves on, from where it stood',
        `${(shownAgain - hidden).toFixed(2)} s in ${wall.toFixed(2)} s`);

  // Stars are collected in play; keep playing a while so a total is saved. A finger that only
  // sweeps may miss them all: then the built-in player plays a round for one.
  if (!(await DragUntil(page, log, view, /prefs saved:.*Stars=[1-9]/, 30))) {
    console.log('browser test: no star caught by the sweeping finger, the built-in player plays');
    const from = log.lines.length;
    await page.goto(url + '&autoplay', { waitUntil: 'load' });
    await EnterMatch(page, log, view, menu, from, false);
    await log.WaitFor(/prefs saved:.*Stars=[1-9]/, 'a star total saved', 90000, from);
  }

  // 4. Reload: what the game saved last is what it finds.
  const saves = log.lines.filter((l) => l.text.startsWith('prefs saved:'));
  const lastSave = Object.fromEntries(saves[saves.length - 1].text.replace('prefs saved: ', '')
    .split(' ').map((kv) => kv.split('=')));
  await Sleep(500);  // the copy to IndexedDB is asynchronous
  await Reload(page, log, url);
  const CheckKept = async (when) => {
    const prefs = await ReadSavedPrefs(page);
    if (!prefs) Fail(`no ${kPrefs} ${when}`);
    for (const k of ['Agreed', 'Stars']) {
      const back = SavedValue(prefs, k);
      // The save line writes floats to six places.
      if (back === undefined || Math.abs(Number(back) - Number(lastSave[k])) > 1e-5) {
        Fail(`${k} was ${lastSave[k]} before and is ${back} ${when}`);
      }
    }
    Check(true, `Agreed=${lastSave.Agreed} and Stars=${lastSave.Stars} kept ${when}`);
  };
  await CheckKept('across the reload');

  // 5. The network gone (the browser offline and the server stopped): a reload reaches the menu.
  await page.setOfflineMode(true);
  await site.Stop();
  const offlineAt = Date.now();
  const from = await Reload(page, log, url);
  await log.WaitFor(kMenuFrame, 'the menu offline', kTimeout, from);
  figures.offlineReloadMs = Date.now() - offlineAt;
  Check(true, `a reload with the network off reaches the menu (${figures.offlineReloadMs} ms)`);
  await page.setOfflineMode(false);

  // 6. A new build on the server: this start still runs the stored one and fetches the new one
  // behind it; the next start runs the new one, with the saved data.
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'paddledunk-next-'));
  try {
    const next = MakeOtherBuild(work);
    site.Use(next.dir);
    await site.Start();
    await Reload(page, log, url);
    Check(await page.evaluate(() => Module.build) === build, 'the start after an update runs the stored build');
    const ready = Date.now() + kTimeout;
    for (;;) {
      const waiting = await page.evaluate(async () => {
        const cache = await caches.open('paddledunk-meta');
        const answer = await cache.match(new URL('next', location.href).href);
        return answer ? (await answer.json()).build : null;
      });
      if (waiting === next.build) break;
      if (Date.now() > ready) Fail('the new build was not downloaded in the background');
      await Sleep(200);
    }
    await Reload(page, log, url);
    Check(await page.evaluate(() => Module.build) === next.build, 'the next start runs the new build');
    const names = await page.evaluate(() => caches.keys());
    Check(!names.includes('paddledunk-build-' + build), 'the old build\'s cache is gone', names.join(', '));
    await CheckKept('across the update');
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }

  await page.close();
}

// The back key asks whether to leave; Yes saves, and the page goes back where the player came
// from, or says the tab may be closed when there is nowhere to go back to.
async function Quit(browser, site, menu) {
  const view = GameViewRect(kPhone.width, kPhone.height);
  const cases = [
    // came from, the browser's storage failing, how it must end, what that shows
    ['/build.json', false, 'back to /build.json', 'Quit saves and goes back to the page before'],
    [null, false, 'card: Saved Your game is saved. You can close this tab.', 'Quit saves and says the tab can be closed'],
    [null, true, 'card: Not saved Your latest progress could not be saved on this device. Reload the page to go on playing.',
     'Quit with the browser\'s storage failing says so and stays'],
  ];
  for (const [cameFrom, failing, want, what] of cases) {
    let page, log;
    if (cameFrom) {
      page = await browser.newPage();
      log = Watch(page, all);
      await page.goto(site.origin + cameFrom);
      await page.goto(site.origin + kQuery, { waitUntil: 'load' });
    } else {
      // A tab opened on the game itself, as from a link: nothing before it in its history.
      const cdp = await browser.target().createCDPSession();
      await cdp.send('Target.createTarget', { url: site.origin + kQuery });
      const target = await browser.waitForTarget((t) => t.type() === 'page' && t.url().includes(kQuery));
      page = await target.page();
      await page.setViewport(kPhone);
      log = Watch(page, all);
      await page.reload({ waitUntil: 'load' });  // the console is watched from here
    }
    await log.WaitFor(kMenuFrame, 'the menu');
    await Sleep(1500);
    if (cameFrom) {
      // The phone's back gesture, after a first touch of the page (browsers let a page catch
      // it only then): the exit question, and the page stays.
      await page.keyboard.press('Shift');
      await Sleep(200);
      await page.goBack({ timeout: 3000 }).catch(() => {});
      await log.WaitFor(/^Exit Button Pressed$/, 'the exit question after the back gesture', 5000);
      Check(page.url().includes('index.html'), 'the back gesture is the game\'s back key', page.url());
    } else {
      await page.keyboard.down('Escape');
      await Sleep(300);
      await page.keyboard.up('Escape');
      await log.WaitFor(/^Exit Button Pressed$/, 'the exit question after Escape', 5000);
    }
    await Sleep(800);
    if (failing) {
      await page.evaluate(() => {
        Module.FS.syncfs = (populate, done) => setTimeout(() => done(new Error('QuotaExceededError')), 0);
      });
    }
    await Tap(page, UiPoint(menu, 'Canvas/ExitPopBg/YesButton', view));
    const end = Date.now() + 10000;
    let how = null;
    while (!how && Date.now() < end) {
      if (!page.url().includes('index.html')) {
        how = 'back to ' + page.url().replace(site.origin, '');
      } else if (await Shown(page, 'message').catch(() => false)) {
        how = 'card: ' + await page.evaluate(() => document.getElementById('message').innerText.replace(/\s+/g, ' '));
      }
      await Sleep(100);
    }
    Check(how === want, what, how);
    Check(log.Has(/page: saved, leaving/) !== failing,
          failing ? 'no save is claimed that did not reach IndexedDB' : 'the save reached IndexedDB before the page left');
    await page.close();
  }
}

// Fresh profiles: the first tap of a first start, on each of its buttons, starts the sound.
async function FirstTaps(browser, site, menu) {
  const view = GameViewRect(kPhone.width, kPhone.height);
  for (const button of ['YesAgreed', 'PrivacyLinkNoBtn', 'PrivacyLinkAgreeBtn']) {
    const context = await browser.createBrowserContext();
    try {
      const page = await context.newPage();
      const log = Watch(page, all);
      await page.goto(site.origin + kQuery, { waitUntil: 'load' });
      await log.WaitFor(kFirstFrame, 'first frame');
      await page.waitForFunction(() => Module.SDL2 && Module.SDL2.audioContext, { timeout: 5000 });
      await Sleep(1200);  // the agreement pops up over the menu
      const before = await page.evaluate(() => Module.SDL2.audioContext.state);
      Check(before === 'suspended', 'before any tap the browser holds the sound back', before);
      await Tap(page, UiPoint(menu, `Popups/AgreePolicyPopup/Box/${button}`, view));
      await Sleep(300);
      const after = await page.evaluate(() => Module.SDL2.audioContext.state);
      Check(after === 'running', `the sound runs after a first tap on ${button}`, after);
      if (button === 'YesAgreed') {
        // Suspended by the browser later (a call, another app's sound): the next gesture.
        await page.evaluate(() => Module.SDL2.audioContext.suspend());
        await Sleep(300);
        Check(await page.evaluate(() => Module.SDL2.audioContext.state) === 'suspended',
              'the sound stays suspended without a gesture');
        await page.keyboard.press('Shift');
        await Sleep(300);
        const again = await page.evaluate(() => Module.SDL2.audioContext.state);
        Check(again === 'running', 'a sound the browser suspended runs again after the next gesture', again);
      }
    } finally {
      await context.close();
    }
  }
}

// A phone held sideways: the card, and the game holds; upright again, it goes on. A desktop
// browser's wide window keeps the portrait column.
async function Sideways(browser, site) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const log = Watch(page, all);
    await page.goto(site.origin + kQuery, { waitUntil: 'load' });
    await log.WaitFor(kFirstFrame, 'first frame');
    await page.setViewport({ ...kPhone, width: kPhone.height, height: kPhone.width, isLandscape: true });
    await log.WaitFor(/page: the phone is sideways/, 'the sideways card', 5000);
    Check(await Shown(page, 'landscape'), 'a phone held sideways shows the card');
    const t0 = await GameTime(page);
    await Sleep(1500);
    const t1 = await GameTime(page);
    await page.screenshot({ path: path.join(outDir, 'landscape.png') });
    await page.setViewport(kPhone);
    await log.WaitFor(/page: the phone is upright again/, 'upright again', 5000);
    await Sleep(1000);
    const t2 = await GameTime(page);
    Check(t1 - t0 < 0.1, 'the game holds while the phone is sideways', `${(t1 - t0).toFixed(2)} s of game time in 1.5 s`);
    Check(t2 - t1 > 0.4 && !(await Shown(page, 'landscape')), 'upright again, the card goes and the game goes on');
    await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1, isMobile: false, hasTouch: false });
    await Sleep(500);
    Check(!(await Shown(page, 'landscape')), 'a desktop window in landscape shows no card');
  } finally {
    await context.close();
  }
}

// The loading picture half-way, on a slowed network.
async function LoadingPicture(browser, site) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 100, downloadThroughput: 2e6 / 8, uploadThroughput: 1e6 / 8 });
    const going = page.goto(site.origin + kQuery, { waitUntil: 'load', timeout: 120000 });
    const end = Date.now() + 60000;
    let fraction = 0;
    while (fraction < 0.45) {
      if (Date.now() > end) Fail('the loading bar never got half-way');
      await Sleep(50);
      fraction = await page.evaluate(() => {
        const m = /scaleX\(([\d.]+)\)/.exec(document.getElementById('bar').style.transform);
        return m ? Number(m[1]) : 0;
      }).catch(() => 0);
    }
    await page.screenshot({ path: path.join(outDir, 'loading.png') });
    Check(true, `the loading picture shows its bar (${Math.round(fraction * 100)} %)`);
    await going.catch(() => {});
  } finally {
    await context.close();
  }
}

// Our scores service on 127.0.0.1 (SQLite in a folder of its own), letting in the page's origin
// only and accepting the native build of these sources, which replays the page's proofs.
async function StartScores(work, origin) {
  const data = path.join(work, 'scores');
  execFileSync(scoresBin, ['--data-dir', data, '--register-build', nativeGame], { stdio: 'ignore' });
  const child = spawn(scoresBin, ['--data-dir', data, '--host', '127.0.0.1', '--port', '0',
                                  '--page-origin', origin], { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (d) => { errors += d; });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /^listening on (\S+)\n/.exec(out);
      if (m) resolve('http://' + m[1]);
    });
    child.on('exit', (code) => reject(new Error(`the scores service stopped (${code}): ${errors}`)));
    setTimeout(() => reject(new Error('the scores service did not start')), kTimeout);
  });
  return { url, child, log: () => errors };
}

// The page as it would be deployed with the service in its config.
function MakeScoresSite(work, url) {
  const page = path.join(work, 'page'), site = path.join(work, 'site');
  fs.cpSync(pageDir, page, { recursive: true });
  const index = path.join(page, 'index.html');
  const html = fs.readFileSync(index, 'utf8');
  const tag = '<meta name="paddledunk-scores" content="">';
  if (!html.includes(tag)) Fail('index.html has no config slot for the scores service');
  fs.writeFileSync(index, html.replace(tag, `<meta name="paddledunk-scores" content="${url}">`));
  execFileSync('node', [path.join(path.dirname(new URL(import.meta.url).pathname), 'make-site.mjs'),
                        linkDir, page, site], { stdio: 'ignore' });
  return site;
}

async function ScoresRound(browser, menu) {
  if (!scoresBin || !fs.existsSync(scoresBin) || !nativeGame || !fs.existsSync(nativeGame)) {
    console.log('browser test: SKIPPED the round against the scores service: no native release build');
    return;
  }
  const board = JSON.parse(fs.readFileSync(path.join(assetDir, 'settings.json'), 'utf8'))
    .GPGSIds.leaderboard_high_score;
  // A template's canvas lays out as every canvas of the game does.
  const canvas = menu.objects.find((o) => o.components && o.components.Canvas).components.Canvas;
  const Template = (name) => {
    const t = LoadScene(assetDir, 'templates/' + name);
    return { scene: name, objects: [{ ...t, components: { ...t.components, Canvas: canvas } }] };
  };
  const controller = Template('LeaderboardPanels');
  const interstitial = Template('SandboxInterstitial');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'paddledunk-scores-'));
  const site = await Site(siteDir);
  let scores = null;
  const context = await browser.createBrowserContext();
  try {
    scores = await StartScores(work, site.origin);
    site.Use(MakeScoresSite(work, scores.url));
    const view = UiViewRect(kPhone.width, kPhone.height);
    const page = await context.newPage();
    const log = Watch(page, all);
    await page.bringToFront();
    await page.goto(site.origin + '/index.html?log-saves', { waitUntil: 'load' });
    await log.WaitFor(kFirstFrame, 'first frame');
    await Sleep(1500);
    await Tap(page, UiPoint(menu, 'Popups/AgreePolicyPopup/Box/YesAgreed', view));
    if (FindPath(menu.objects, ['Popups', 'ConsentPanel', 'Box', 'Accept'])) {
      await Tap(page, UiPoint(menu, 'Popups/ConsentPanel/Box/Accept', view));
    }
    // The invitation to the leaderboard comes a few seconds after the start; Join signs in.
    await Sleep(2500);
    for (let i = 0; i < 4 && !log.Has(/^Login Called$/); ++i) {
      await Tap(page, UiPoint(controller, 'LeaderBoardController/AskToJoinLeaderBoardPanel/Panel/Join', view));
      await Sleep(1000);
    }
    const signedIn = await log.WaitFor(/\[scores\] (signed in as .*|sign-in failed.*)$/, 'the sign-in');
    Check(/signed in as Player \d{4}$/.test(signedIn), 'the invitation\'s Join signs in to our service', signedIn);
    const name = /signed in as (.*)$/.exec(signedIn)[1];

    // To the match: on the way the sandbox's interstitial ad shows, and the player closes it.
    await Tap(page, UiPoint(menu, 'Canvas/PlayBtn', view));
    await log.WaitFor(/^(HandleInterstitialOpened event received|2 Dafa aya hai\.)$/, 'the match or an ad', 30000);
    if (!log.Has(kMatchStarted)) {
      await Sleep(500);
      await Tap(page, UiPoint(interstitial, 'SandboxInterstitial/Close', view));
    }
    await log.WaitFor(kMatchStarted, 'a ball in play', 30000);
    const round = log.lines.length;
    // A round to its game over under a sweeping finger, then without it if it still goes on.
    if (!(await DragUntil(page, log, GameViewRect(kPhone.width, kPhone.height), /^Game Over$/, 90))) {
      await log.WaitFor(/^Game Over$/, 'the game over', 120000);
    }
    const sent = await log.WaitFor(
      /\[scores\] (the round of \d+ is on the board|score not sent.*)$|scores: the round of \d+ was not taken/,
      'the score sent', 60000, round);
    Check(/the round of \d+ is on the board/.test(sent), 'the controller\'s submission is taken by the service', sent);
    const score = Number(/the round of (\d+)/.exec(sent)[1]);

    // The next start signs in with the same account; the menu's leaderboard shows the rank.
    const from = await Reload(page, log, site.origin + '/index.html?log-saves');
    const again = await log.WaitFor(/\[scores\] (signed in as .*|sign-in failed.*)$/, 'the sign-in again', kTimeout, from);
    Check(again.endsWith('signed in as ' + name), 'the next start signs in with the same account', again);
    await Sleep(1000);
    await Tap(page, UiPoint(controller, 'LeaderBoardController/LeaderBoredMainObject/ShowLeaderBoardPopUpButton', view));
    await Tap(page, UiPoint(controller, 'LeaderBoardController/LeaderBoardPanel/Panel/ShowLeaderBoard', view));
    const row = await log.WaitFor(/\[scores\] board: \d+\. .*\(you\)$/, 'the player\'s row on the board', kTimeout, from);
    const you = await log.WaitFor(/\[scores\] board: You: /, 'the player\'s rank', kTimeout, from);
    await Sleep(500);
    await page.screenshot({ path: path.join(outDir, 'scores-board.png') });
    Check(row.endsWith(`1.  ${name}  ${score}  (you)`), 'the board shows the player first, "(you)" marked', row);
    Check(you.endsWith(`You: #1 of 1 with ${score}`), 'the board shows the player\'s rank', you);

    // What the service holds: the replayed score, and nothing said about a token.
    const top = await (await fetch(`${scores.url}/v1/boards/${board}/top?n=10`)).json();
    const first = (top.entries || [])[0] || {};
    Check(top.entries.length === 1 && first.name === name && first.score === score,
          'the service holds the proven score', JSON.stringify(top));
    await page.close();
  } finally {
    await context.close();
    if (scores) {
      scores.child.kill('SIGTERM');
      fs.writeFileSync(path.join(outDir, 'scores-service.log'), scores.log());
    }
    await site.Stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// A fresh profile whose match files are slow to come: the play button's loading screen waits
// for them, then the match starts with its art and sounds.
async function SlowLaterFiles(browser, site, menu) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const log = Watch(page, all);
    await page.setRequestInterception(true);
    page.on('request', (r) => {
      if (/paddledunk\.later\.[0-9a-f]+\.data$/.test(r.url())) {
        setTimeout(() => r.continue(), 6000);
      } else {
        r.continue();
      }
    });
    await page.goto(site.origin + kQuery, { waitUntil: 'load' });
    const view = GameViewRect(kPhone.width, kPhone.height);
    const waiting = log.WaitFor(/LoadingScene: waiting/, 'the loading screen waiting', 30000)
      .then(() => Sleep(500))
      .then(() => page.screenshot({ path: path.join(outDir, 'loading-waits.png') }));
    await EnterMatch(page, log, view, menu, 0, true);
    await waiting;
    const waitAt = log.IndexOf(/LoadingScene: waiting for the game's files/);
    Check(waitAt >= 0 && waitAt < log.IndexOf(kLaterIn) &&
          log.IndexOf(kLaterIn) < log.IndexOf(kMatchStarted),
          'a loading screen opened before the match\'s files arrive waits for them, then the match starts');
    await Sleep(3000);
    await page.screenshot({ path: path.join(outDir, 'match-after-wait.png') });
    Check(!log.Has(kMissing), 'the match after the wait has every picture and sound',
          (log.lines.find((l) => kMissing.test(l.text)) || {}).text);
  } finally {
    await context.close();
  }
}

async function MaskedIcon(browser) {
  const page = await browser.newPage();
  const icon = fs.readFileSync(path.join(siteDir, 'icon-maskable-512.png')).toString('base64');
  await page.setViewport({ width: 560, height: 300, deviceScaleFactor: 1 });
  // The round mask of a launcher, and the smallest a maskable icon may be cut to (40 % radius).
  await page.setContent(`<body style="margin:0;background:#fff;display:flex;gap:20px;padding:20px">
    <img src="data:image/png;base64,${icon}" width="256" height="256" style="border-radius:50%">
    <div style="position:relative;width:256px;height:256px;overflow:hidden;border-radius:50%;
      clip-path:circle(40%)"><img src="data:image/png;base64,${icon}" width="256" height="256"></div></body>`);
  await page.screenshot({ path: path.join(outDir, 'icon-masked.png') });
  await page.close();
}

async function Main() {
  fs.mkdirSync(outDir, { recursive: true });
  const menu = LoadScene(assetDir, 'MainMenu');
  const site = await Site(siteDir);
  const browser = await Launch(modulesDir);
  const figures = {};
  try {
    await MainProfile(browser, site, figures, menu);
    site.Use(siteDir);
    await Quit(browser, site, menu);
    await FirstTaps(browser, site, menu);
    await Sideways(browser, site);
    await LoadingPicture(browser, site);
    await SlowLaterFiles(browser, site, menu);
    await MaskedIcon(browser);
    await ScoresRound(browser, menu);
    const missing = all.find((l) => kMissing.test(l.text));
    Check(!missing, 'no page of the test missed a picture or a sound', missing && missing.text);
    fs.writeFileSync(path.join(outDir, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
    console.log('browser test: passed ' + JSON.stringify(figures));
  } finally {
    fs.writeFileSync(path.join(outDir, 'console.log'),
                     all.map((l) => `${l.kind}: ${l.text}`).join('\n') + '\n');
    await Close(browser);
    await site.Stop();
  }
}

Main().catch((e) => {
  console.error('browser test: FAILED: ' + e.message);
  process.exit(1);
});
