#!/usr/bin/env bash
# The WebAssembly page: Debian's sources of the libraries (fetched once into build/web-deps),
# built with Emscripten, then the game with the "web" preset. The result, build/web/site, is a
# plain folder for a static web server: ours (bash scripts/setup.sh serve), or any other that
# sends the types and cache headers README lists.
set -euo pipefail
jobs="${1:-6}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
# Emscripten's optimiser needs Debian's acorn, which node finds only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

bash scripts/web/fetch-sources.sh build/web-deps
bash scripts/web/build-deps.sh build/web-deps "$jobs"
echo "==> Building the page (preset web, $jobs jobs)"
cmake --preset web -DPADDLEDUNK_WERROR="${PADDLEDUNK_WERROR:-OFF}" >/dev/null
cmake --build --preset web -j "$jobs"
echo "==> The page is in build/web/site: serve it with bash scripts/setup.sh serve"
