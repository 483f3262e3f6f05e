// A small static server for the browser build's folder (build/web/site): the compressed copy the
// browser accepts (Brotli, else gzip, else the file), with its Content-Encoding and the file's
// own Content-Type; content-named files are kept by browsers for a year, everything else is
// checked with the server each time (Cache-Control: no-cache, with an ETag). Only GET and HEAD;
// nothing outside the folder is ever served: no "..", no encoded or backslashed forms of it, no
// hidden files, no symbolic links.
//
//   node serve.mjs <site dir> [--port N] [--host ADDRESS]   (default 127.0.0.1:8080)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.json': 'application/json', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};
const kHashed = /\.[0-9a-f]{16}\.\w+$/;

// The file below `root` that a request's path names, or null when it names none that may be
// served. `root` is the folder's real path.
export function Resolve(root, rawPath) {
  let name;
  try {
    name = decodeURIComponent(rawPath);
  } catch {
    return null;
  }
  if (!name.startsWith('/') || name.includes('\0') || name.includes('\\')) return null;
  const parts = name.split('/').slice(1);
  if (parts.some((p) => p === '..' || p === '.' || p.startsWith('.'))) return null;
  if (parts.at(-1) === '') parts[parts.length - 1] = 'index.html';
  const file = path.join(root, ...parts);
  try {
    // A link anywhere on the way, even one pointing inside, is refused.
    if (fs.realpathSync(file) !== file || !fs.statSync(file).isFile()) return null;
  } catch {
    return null;
  }
  return file;
}

// Brotli, else gzip, when the browser takes it (a weight above 0) and a copy exists.
function Encoding(file, header) {
  const weights = new Map();
  for (const part of header.split(',')) {
    const [name, ...params] = part.split(';').map((x) => x.trim().toLowerCase());
    if (!name) continue;
    const q = params.find((x) => x.startsWith('q='));
    weights.set(name, q ? Number(q.slice(2)) || 0 : 1);
  }
  const takes = (name) => (weights.get(name) ?? weights.get('*') ?? 0) > 0;
  for (const [name, ext] of [['br', '.br'], ['gzip', '.gz']]) {
    if (takes(name) && fs.existsSync(file + ext)) return { name, file: file + ext };
  }
  return { name: null, file };
}

export function Handler(dir, log = () => {}) {
  const root = fs.realpathSync(dir);
  return (req, res) => {
    const send = (status, headers = {}) => {
      res.writeHead(status, headers);
      res.end();
      log(`${req.method} ${req.url} ${status}`);
    };
    if (req.method !== 'GET' && req.method !== 'HEAD') return send(405, { Allow: 'GET, HEAD' });
    const rawPath = (req.url || '').split('?')[0];
    const file = Resolve(root, rawPath);
    if (!file) return send(404);
    const chosen = Encoding(file, String(req.headers['accept-encoding'] || ''));
    const stat = fs.statSync(chosen.file);
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}-${chosen.name || 'id'}"`;
    const headers = {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': kHashed.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      'Vary': 'Accept-Encoding',
      'ETag': etag,
      'X-Content-Type-Options': 'nosniff',
    };
    if (chosen.name) headers['Content-Encoding'] = chosen.name;
    if (req.headers['if-none-match'] === etag) return send(304, headers);
    headers['Content-Length'] = stat.size;
    res.writeHead(200, headers);
    log(`${req.method} ${req.url} 200 ${chosen.name || 'identity'} ${stat.size}`);
    if (req.method === 'HEAD') return res.end();
    fs.createReadStream(chosen.file).pipe(res);
  };
}

export function Serve(dir, port, host, log) {
  const server = http.createServer(Handler(dir, log));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (process.argv[1] && import.meta.url === `file://${path.resolve(process.argv[1])}`) {
  const args = process.argv.slice(2);
  let dir = null, port = 8080, host = '127.0.0.1', verbose = false;
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port') port = Number(args[++i]);
    else if (args[i] === '--host') host = args[++i];
    else if (args[i] === '--verbose') verbose = true;
    else dir = args[i];
  }
  if (!dir || !Number.isInteger(port)) {
    console.error('usage: node serve.mjs <site dir> [--port N] [--host ADDRESS] [--verbose]');
    process.exit(2);
  }
  const server = await Serve(dir, port, host, verbose ? (t) => console.log(t) : undefined);
  const { port: bound } = server.address();
  console.log(`serving ${path.resolve(dir)} at http://${host.includes(':') ? `[${host}]` : host}:${bound}/`);
}
