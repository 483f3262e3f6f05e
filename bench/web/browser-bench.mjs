// The browser build's start as a phone on a network meets it, in headless Chromium through our
// own server (scripts/web/serve.mjs), each start in a fresh profile, from navigation start:
//  - on loopback: the loading picture's first contentful paint and the menu's first frame
//  - at 9 Mbit/s and 170 ms round trip (DevTools network emulation): the same, and the bytes
//    that came over the network before the menu's first frame and in all (the service worker's
//    own downloads counted), once the worker has settled
//  - then a reload of that profile with the network gone: the menu's first frame
// Prints the figures as JSON and writes them to the out file.
//
//   node browser-bench.mjs <site dir> <node_modules dir> <out file>
import fs from 'node:fs';
import path from 'node:path';
import { Close, Launch, Site, Sleep, Watch } from '../../scripts/web/browser-lib.mjs';

const [siteDir, modulesDir, outFile] = process.argv.slice(2);
const kQuery = '/index.html?offline';
const kMenuFrame = /app: first frame of MainMenu presented ([\d.]+) ms/;
const kPhoneNetwork = { offline: false, latency: 170, downloadThroughput: 9e6 / 8,
                        uploadThroughput: 9e6 / 8 };

// Bytes off the network (headers and bodies as they came, compressed) of one target; what a
// service worker or a cache answered is not counted again.
async function CountBytes(session, counter) {
  const local = new Set();
  session.on('Network.responseReceived', (e) => {
    const r = e.response;
    if (r.fromServiceWorker || r.fromDiskCache || r.fromPrefetchCache ||
        !/^https?:/.test(r.url)) local.add(e.requestId);
  });
  session.on('Network.loadingFinished', (e) => {
    if (!local.has(e.requestId)) counter.bytes += e.encodedDataLength;
  });
  await session.send('Network.enable');
}

async function Start(browser, site, network) {
  const context = await browser.createBrowserContext();
  const counter = { bytes: 0 };
  const workers = [];
  // The worker's own requests: it runs in a target of its own, under the same network.
  const onTarget = async (target) => {
    if (target.type() !== 'service_worker' || target.browserContext() !== context) return;
    const session = await target.createCDPSession();
    workers.push(session);
    await CountBytes(session, counter);
    if (network) await session.send('Network.emulateNetworkConditions', network);
  };
  browser.on('targetcreated', onTarget);
  const page = await context.newPage();
  const log = Watch(page);
  const cdp = await page.createCDPSession();
  await CountBytes(cdp, counter);
  if (network) await cdp.send('Network.emulateNetworkConditions', network);
  await page.goto(site.origin + kQuery, { waitUntil: 'load', timeout: 120000 });
  const menu = await log.WaitFor(kMenuFrame, 'the menu', 120000);
  const result = {
    menuFrameMs: Number(kMenuFrame.exec(menu)[1]),
    bytesBeforeMenu: counter.bytes,
    fcpMs: await page.evaluate(() => {
      const e = performance.getEntriesByName('first-contentful-paint')[0];
      return e ? e.startTime : null;
    }),
  };
  await log.WaitFor(/page: service worker ready/, 'the service worker', 120000);
  // Settled: nothing more arrives for two seconds.
  for (let last = -1; last !== counter.bytes;) {
    last = counter.bytes;
    await Sleep(2000);
  }
  result.bytesInAll = counter.bytes;
  return { result, context, page, log, cdp, stop: () => browser.off('targetcreated', onTarget) };
}

async function Main() {
  const site = await Site(siteDir);
  const browser = await Launch(modulesDir);
  const figures = {};
  try {
    // The browser's own first start (its processes, the GPU emulation) is no part of the page's.
    const warm = await browser.createBrowserContext();
    await (await warm.newPage()).goto(site.origin + '/build.json');
    await warm.close();
    const loopback = await Start(browser, site, null);
    figures.loopbackMenuFrameMs = loopback.result.menuFrameMs;
    figures.loopbackFcpMs = loopback.result.fcpMs;
    loopback.stop();
    await loopback.context.close();

    const phone = await Start(browser, site, kPhoneNetwork);
    Object.assign(figures, {
      phoneMenuFrameMs: phone.result.menuFrameMs, phoneFcpMs: phone.result.fcpMs,
      phoneBytesBeforeMenu: phone.result.bytesBeforeMenu, phoneBytesInAll: phone.result.bytesInAll,
    });
    phone.stop();
    // The network gone: the browser offline and the server stopped.
    await phone.cdp.send('Network.emulateNetworkConditions',
                         { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await site.Stop();
    const from = phone.log.lines.length;
    await phone.page.reload({ waitUntil: 'load' });
    const menu = await phone.log.WaitFor(kMenuFrame, 'the menu offline', 30000, from);
    figures.offlineReloadMenuFrameMs = Number(kMenuFrame.exec(menu)[1]);
    await phone.context.close();
  } finally {
    await Close(browser);
    await site.Stop();
  }
  for (const k of Object.keys(figures)) {
    if (typeof figures[k] === 'number') figures[k] = Math.round(figures[k] * 10) / 10;
  }
  fs.mkdirSync(path.dirname(path.resolve(outFile)), { recursive: true });
  fs.writeFileSync(outFile, JSON.stringify(figures, null, 2) + '\n');
  console.log(JSON.stringify(figures));
}

Main().catch((e) => {
  console.error('browser bench: FAILED: ' + e.message);
  process.exit(1);
});
