// The page's service worker: plays the game offline after the first visit.
//
// build.json names the build: its game files (named by a hash of their content, so a name
// always means the same bytes) and the page's own files. Each build lives in a cache of its own,
// and one build is current. Every start asks the network for build.json first; when it names
// another build, that one is downloaded in the background, and the start after its last file
// arrived uses it, when the older caches go. The page itself (index.html) is asked of the
// network first too, so it is never stale; the game's files come from the cache. Requests for
// anything else (another origin, an online service, a file no build names) are not touched.
// The player's data lives in IndexedDB, which this worker never opens.
'use strict';

const kCachePrefix = 'paddledunk-build-';
const kMeta = 'paddledunk-meta';
// A network that answers nothing in this time counts as offline for the page.
const kNetworkWaitMs = 4000;
const scope = new URL(self.registration.scope);

function Log(text) {
  console.info('service worker: ' + text);
}

function Url(name) {
  return new URL(name, scope).href;
}

async function ReadMeta(key) {
  const cache = await caches.open(kMeta);
  const answer = await cache.match(Url(key));
  return answer ? answer.json() : null;
}

async function WriteMeta(key, record) {
  const cache = await caches.open(kMeta);
  if (record) {
    await cache.put(Url(key), Json(record));
  } else {
    await cache.delete(Url(key));
  }
}

// Every file a build consists of, as addresses.
function FilesOf(record) {
  return Object.values(record.files).map((f) => Url(f.name)).concat(record.page.map(Url));
}

function Json(record) {
  return new Response(JSON.stringify(record), { headers: { 'Content-Type': 'application/json' } });
}

function WithTimeout(promise, ms) {
  return Promise.race([promise, new Promise((resolve, reject) => {
    setTimeout(() => reject(new Error('no answer from the network')), ms);
  })]);
}

// The network's build.json, or null when the network cannot say.
async function NetworkBuild() {
  try {
    const answer = await WithTimeout(fetch(Url('build.json'), { cache: 'no-store' }),
                                     kNetworkWaitMs);
    if (!answer.ok) return null;
    const record = await answer.json();
    return record && record.build && record.files && record.page ? record : null;
  } catch (e) {
    return null;
  }
}

// Downloads what of a build is not in its cache yet; true once every file is there. The game's
// files may come from the browser's HTTP cache (they never change under their name); the page's
// are checked with the server.
async function Download(record) {
  const cache = await caches.open(kCachePrefix + record.build);
  const hashed = new Set(Object.values(record.files).map((f) => Url(f.name)));
  for (const url of FilesOf(record)) {
    if (await cache.match(url)) continue;
    const answer = await fetch(url, { cache: hashed.has(url) ? 'default' : 'no-cache' });
    if (!answer.ok) throw new Error(`${url}: ${answer.status}`);
    await cache.put(url, answer);
  }
  return true;
}

// A downloaded next build becomes the current one at a start; the caches of others go.
async function Promote() {
  const next = await ReadMeta('next');
  let current = await ReadMeta('current');
  if (next && (!current || next.build !== current.build)) {
    current = next;
    await WriteMeta('current', current);
    Log('build ' + current.build + ' from now on');
  }
  if (next) await WriteMeta('next', null);
  if (current) {
    for (const name of await caches.keys()) {
      if (name.startsWith(kCachePrefix) && name !== kCachePrefix + current.build) {
        await caches.delete(name);
      }
    }
  }
  return current;
}

let downloading = null;
function DownloadNext(record) {
  if (downloading) return downloading;
  downloading = (async () => {
    try {
      Log('downloading build ' + record.build);
      await Download(record);
      const current = await ReadMeta('current');
      if (current && current.build === record.build) return;
      await WriteMeta('next', record);
      Log('build ' + record.build + ' is ready for the next start');
    } catch (e) {
      console.warn('service worker: build ' + record.build + ' not downloaded: ' + e.message);
    } finally {
      downloading = null;
    }
  })();
  return downloading;
}

// The page asks which build to run: the current one, complete in the cache; the network's
// answer, asked first, only decides what the next start gets.
async function AnswerBuild(event) {
  const current = await Promote();
  const network = NetworkBuild();
  if (current) {
    event.waitUntil(network.then((record) => {
      if (record && record.build !== current.build) return DownloadNext(record);
      return null;
    }));
    return Json(current);
  }
  const record = await network;
  if (!record) return new Response('offline and nothing stored', { status: 503 });
  event.waitUntil(Download(record).then(() => WriteMeta('current', record)).catch(() => {}));
  return Json(record);
}

// The page: the network's, kept for the times without one.
async function AnswerPage(request) {
  const current = await ReadMeta('current');
  const cache = current ? await caches.open(kCachePrefix + current.build) : null;
  try {
    const answer = await WithTimeout(fetch(request, { cache: 'no-cache' }), kNetworkWaitMs);
    if (answer.ok && cache) await cache.put(Url('index.html'), answer.clone());
    return answer;
  } catch (e) {
    const kept = cache ? await cache.match(Url('index.html')) : null;
    return kept || (await caches.match(Url('index.html'))) || Response.error();
  }
}

async function AnswerFile(request, url) {
  const kept = await caches.match(url);
  return kept || fetch(request);
}

self.addEventListener('install', (event) => {
  // The first visit's build, fetched again from the browser's cache, is the first current one.
  event.waitUntil((async () => {
    if (!(await ReadMeta('current'))) {
      const record = await NetworkBuild();
      if (record) {
        await Download(record);
        await WriteMeta('current', record);
        Log('installed with build ' + record.build);
      }
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length);
  if (name === 'build.json') {
    event.respondWith(AnswerBuild(event));
  } else if (name === '' || name === 'index.html') {
    event.respondWith(AnswerPage(request));
  } else if (/^[\w-]+\.[0-9a-f]{16}\.\w+$/.test(name) ||
             ['manifest.webmanifest', 'icon-192.png', 'icon-512.png',
              'icon-maskable-512.png'].includes(name)) {
    event.respondWith(AnswerFile(request, Url(name)));
  }
});
