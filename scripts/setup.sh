#!/usr/bin/env bash
# Installs what Paddle Dunk needs on Debian 12 (only what is missing), builds it, and then
#   play   starts the game in a window
#   test   runs every test
#   asan   builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs every test
#   tsan   builds with ThreadSanitizer and runs the tests that start threads
#   bench  runs the benchmarks and prints their table
#   web       builds the WebAssembly page into build/web/site (Emscripten, from Debian's sources)
#   web-test  plays that page in headless Chromium and records its figures (build/web/test)
#   server    runs the scores service on 127.0.0.1:$SCORES_PORT (default 8080) with SQLite in
#             build/scores-data, the freshly built game registered as an accepted build (more
#             arguments go to the service)
#   serve     serves that page on http://127.0.0.1:8080/ (building it first if there is none);
#             --port N and --host ADDRESS change where
set -euo pipefail

mode="${1:-play}"
shift || true
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev
  libbox2d-dev nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonttools librsvg2-bin optipng sox libsox-fmt-base
  xvfb xauth xdotool clang libclang-rt-14-dev time
  libcpp-httplib-dev libsqlite3-dev libpqxx-dev libssl-dev postgresql
  faketime util-linux
)
# The browser build: Emscripten and the optimiser's parser; apt-get source for the libraries.
case "$mode" in
  web | serve) packages+=(emscripten node-acorn binaryen brotli) ;;
  web-test) packages+=(emscripten node-acorn binaryen brotli chromium) ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "==> Installing missing Debian packages: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
else
  echo "==> All needed Debian packages are installed"
fi

jobs="$(nproc)"
# PADDLEDUNK_WERROR=ON (CI sets it) makes any warning in our own code fail the build.
build() {
  local preset="$1"
  shift
  echo "==> Building (preset $preset, $jobs jobs)"
  cmake --preset "$preset" -DPADDLEDUNK_WERROR="${PADDLEDUNK_WERROR:-OFF}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" "$@"
}

case "$mode" in
  play)
    build release
    echo "==> Starting Paddle Dunk"
    exec build/release/paddledunk "$@"
    ;;
  test)
    build release
    echo "==> Running the tests"
    ctest --preset release -j "$jobs" "$@"
    ;;
  asan)
    build asan
    echo "==> Running the tests under AddressSanitizer + UndefinedBehaviorSanitizer"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --preset asan -j "$jobs" "$@"
    ;;
  tsan)
    threaded=(test_platform_prefs test_platform_ads test_platform_games test_platform_render test_services)
    targets=()
    for t in "${threaded[@]}"; do targets+=(--target "$t"); done
    build tsan "${targets[@]}"
    echo "==> Running the threaded tests under ThreadSanitizer"
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan -j "$jobs" "$@"
    ;;
  bench)
    build release
    echo "==> Running the benchmarks"
    exec bash bench/run.sh "$@"
    ;;
  server)
    build release --target paddledunk --target paddledunk-scores
    scores=build/release/server/paddledunk-scores
    data=build/scores-data
    echo "==> Registering build/release/paddledunk as an accepted build"
    "$scores" --data-dir "$data" --register-build build/release/paddledunk
    echo "==> Starting the scores service (Ctrl-C stops it)"
    exec "$scores" --data-dir "$data" --host 127.0.0.1 --port "${SCORES_PORT:-8080}" "$@"
    ;;
  web)
    exec bash scripts/web/build.sh "$jobs"
    ;;
  web-test)
    bash scripts/web/build.sh "$jobs"
    exec bash scripts/web/test.sh
    ;;
  serve)
    [[ -f build/web/site/build.json ]] || bash scripts/web/build.sh "$jobs"
    exec node scripts/web/serve.mjs build/web/site "$@"
    ;;
  *)
    echo "usage: scripts/setup.sh play|test|asan|tsan|bench|web|web-test|serve|server" >&2
    exit 2
    ;;
esac
