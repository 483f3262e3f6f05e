#!/usr/bin/env bash
# Plays build/web/site in headless Chromium (scripts/web/browser-test.mjs); the screenshot of
# the match, the page's console and the figures land in build/web/test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
tools=build/web-tools
if [[ ! -d "$tools/node_modules/puppeteer-core" ]]; then
  echo "==> Installing puppeteer-core into $tools"
  mkdir -p "$tools"
  [[ -f "$tools/package.json" ]] || echo '{"name": "paddledunk-web-tools", "private": true}' >"$tools/package.json"
  (cd "$tools" && npm install --no-audit --no-fund puppeteer-core@23)
fi
echo "==> Our server's refusals and headers"
node scripts/web/serve-test.mjs build/web/site
echo "==> Playing the page in headless Chromium"
# The round against our scores service needs the native release build (the service, and the game
# it replays proofs with); without it that part is skipped, and says so.
node scripts/web/browser-test.mjs build/web/site build/web/assets build/web/test "$tools/node_modules" \
  build/web/out src/platform/web build/release/server/paddledunk-scores build/release/paddledunk
echo "==> Screenshots (match, loading, landscape, icon-masked, loading-waits) and figures.json in build/web/test"
