// Splits the baked assets for the browser: what the menu needs goes into a folder the linker
// packs into paddledunk.data, fetched before the game starts; the files the list names (what
// only the match shows or plays) go into paddledunk.later.data, which the page fetches after the
// menu's first frame and writes into the game's file system.
//
// paddledunk.later.data: a 4-byte little-endian length, that many bytes of JSON listing the
// files as [path under the assets, size], then the files' bytes in that order.
//
//   node split-assets.mjs <baked assets> <list> <first folder> <later package>
import fs from 'node:fs';
import path from 'node:path';

const [assetDir, listFile, firstDir, laterFile] = process.argv.slice(2);
if (!laterFile) {
  console.error('usage: node split-assets.mjs <baked assets> <list> <first folder> <later package>');
  process.exit(2);
}

// A line of the list: '*' and '?' stand within one name of the path, as in a shell.
function Pattern(line) {
  const body = line.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '[^/]*').replace(/\?/g, '[^/]');
  return new RegExp('^' + body + '$');
}
const patterns = fs.readFileSync(listFile, 'utf8').split('\n').map((l) => l.trim())
  .filter((l) => l && !l.startsWith('#')).map((l) => ({ line: l, re: Pattern(l), used: false }));

function Walk(dir, rel, out) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name < b.name ? -1 : 1)) {
    const r = rel ? rel + '/' + entry.name : entry.name;
    if (entry.isDirectory()) Walk(path.join(dir, entry.name), r, out);
    else if (entry.isFile()) out.push(r);
  }
  return out;
}

fs.rmSync(firstDir, { recursive: true, force: true });
const later = [];
let firstBytes = 0;
for (const rel of Walk(assetDir, '', [])) {
  const from = path.join(assetDir, rel);
  let isLater = false;
  for (const p of patterns) {
    if (p.re.test(rel)) isLater = p.used = true;
  }
  if (isLater) {
    later.push(rel);
  } else {
    fs.mkdirSync(path.dirname(path.join(firstDir, rel)), { recursive: true });
    fs.copyFileSync(from, path.join(firstDir, rel));
    firstBytes += fs.statSync(from).size;
  }
}
// A line that names nothing (a picture renamed) would quietly move it back into the first load.
const unused = patterns.filter((p) => !p.used).map((p) => p.line);
if (unused.length) {
  console.error(`split-assets: ${listFile} names files that are not there: ${unused.join(', ')}`);
  process.exit(1);
}

const bodies = later.map((rel) => fs.readFileSync(path.join(assetDir, rel)));
const index = Buffer.from(JSON.stringify(later.map((rel, i) => [rel, bodies[i].length])));
const length = Buffer.alloc(4);
length.writeUInt32LE(index.length);
fs.mkdirSync(path.dirname(laterFile), { recursive: true });
fs.writeFileSync(laterFile + '.tmp', Buffer.concat([length, index, ...bodies]));
fs.renameSync(laterFile + '.tmp', laterFile);
const KB = (n) => Math.round(n / 1000);
console.log(`split-assets: ${KB(firstBytes)} KB before the menu, ${later.length} files ` +
            `(${KB(bodies.reduce((n, b) => n + b.length, 0))} KB) after it`);
