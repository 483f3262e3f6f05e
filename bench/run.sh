#!/usr/bin/env bash
# Runs every benchmark against an existing build and prints one table of the game's figures
# against their aims. Builds nothing.
#
#   bash bench/run.sh [build folder, default build/release]
#
# WINDOWED_SECONDS (default 600) sets the length of the windowed memory run; RUNS (default 5)
# how often the short process-level measurements are repeated (their median is shown).
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
build="$(cd "$build" && pwd)" || exit 2
bin="$build/paddledunk"
windowedSeconds="${WINDOWED_SECONDS:-600}"
runs="${RUNS:-5}"
for need in "$bin" "$build/bench/bench_game" "$build/bench/bench_sdl_window"; do
  [[ -x "$need" ]] || { echo "bench/run.sh: $need is missing; build the release preset first" >&2; exit 2; }
done
for tool in xvfb-run /usr/bin/time strip awk; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh: needs $tool" >&2; exit 2; }
done

loadStart="$(cut -d' ' -f1-3 /proc/loadavg)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
logs="${BENCH_LOGS:-$build/bench-logs}"
mkdir -p "$logs"
export PADDLEDUNK_ASSETS="$build/assets"
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER

median() { sort -g | awk '{a[NR]=$1} END {if (NR) print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
now() { date +%s.%N; }
# A counter of one benchmark from Google Benchmark's JSON output.
counter() {  # file benchmark-name counter
  awk -v name="\"$2\"" -v key="\"$3\"" '
    $1 == "\"name\":" { inside = ($2 == name ",") }
    inside && $1 == key ":" { gsub(/,/, "", $2); print $2; exit }' "$1"
}

rows=()
row() {  # name figure aim met
  rows+=("$1|$2|$3|$4")
}
judge() {  # value op limit -> yes/no
  awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN {
    if (v == "") { print "n/a"; exit }
    ok = (op == "<=") ? (v <= l) : (v >= l); print ok ? "yes" : "NO" }'
}
fmt() { awk -v v="$1" -v f="$2" 'BEGIN { if (v == "") print "n/a"; else printf f, v }'; }

echo "==> Benchmarks of the engine's parts (logs in $logs)" >&2
for part in "$build"/bench/bench_*; do
  name="$(basename "$part")"
  case "$name" in bench_game | bench_sdl_window | bench_bare_pacing | bench_scores) continue ;; esac
  [[ -x "$part" ]] || continue
  "$part" --benchmark_min_time=0.2 >"$logs/$name.txt" 2>&1 || echo "   $name failed, see $logs/$name.txt" >&2
done

echo "==> Whole-game benchmark" >&2
game="$logs/bench_game.json"
"$build/bench/bench_game" --benchmark_format=json --benchmark_out="$game" \
  --benchmark_out_format=json >"$logs/bench_game.txt" 2>&1 || echo "   bench_game failed" >&2

echo "==> Headless hour of autoplayed match, from process start" >&2
: >"$work/speed"
: >"$work/headless-rss"
for ((i = 0; i < runs; i++)); do
  t0=$(now)
  /usr/bin/time -f '%M' -o "$work/rss" "$bin" --headless --autoplay --scene GamePlay \
    --seconds 3600 --seed 1 --data-dir "$work/data-headless-$i" >/dev/null 2>&1
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print 3600 / (b - a) }' >>"$work/speed"
  cat "$work/rss" >>"$work/headless-rss"
done
speed=$(median <"$work/speed")
row "headless speed, 3600 s match (game s / wall s)" "$(fmt "$speed" '%.0fx')" ">= 3000x" \
  "$(judge "$speed" '>=' 3000)"

echo "==> Headless hour of the whole game (menu, shop, matches), from process start" >&2
: >"$work/whole-speed"
for ((i = 0; i < runs; i++)); do
  t0=$(now)
  "$bin" --headless --autoplay --seconds 3600 --seed 1 --data-dir "$work/data-whole-$i" \
    >/dev/null 2>&1
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print 3600 / (b - a) }' >>"$work/whole-speed"
done
wspeed=$(median <"$work/whole-speed")
row "headless speed, 3600 s whole game (game s / wall s)" "$(fmt "$wspeed" '%.0fx')" ">= 5000x" \
  "$(judge "$wspeed" '>=' 5000)"

engineX=$(counter "$game" BM_EngineOverBareBox2D/iterations:1 engine_x)
bareX=$(counter "$game" BM_EngineOverBareBox2D/iterations:1 bare_x)
ratio=$(counter "$game" BM_EngineOverBareBox2D/iterations:1 ratio)
row "  in-process engine / bare Box2D (game s / wall s)" \
  "$(fmt "$engineX" '%.0fx') / $(fmt "$bareX" '%.0fx')" "" ""
row "engine cost over bare Box2D, same world and step" "$(fmt "$ratio" '%.1fx')" "<= 1.5x" \
  "$(judge "$ratio" '<=' 1.5)"
row "  median of 11 pairs taking turns; the worst pair" \
  "$(fmt "$(counter "$game" BM_EngineOverBareBox2D/iterations:1 ratio_max)" '%.1fx')" "" ""
row "  moving bodies / touching contacts a step, engine; bare" \
  "$(fmt "$(counter "$game" BM_EngineOverBareBox2D/iterations:1 engine_moving)" '%.2f') / $(fmt "$(counter "$game" BM_EngineOverBareBox2D/iterations:1 engine_touching)" '%.1f'); $(fmt "$(counter "$game" BM_EngineOverBareBox2D/iterations:1 bare_moving)" '%.2f') / $(fmt "$(counter "$game" BM_EngineOverBareBox2D/iterations:1 bare_touching)" '%.1f')" "" ""

m=BM_MatchFrame/iterations:1
med=$(counter "$game" $m median_us)
p99=$(counter "$game" $m p99_us)
row "match frame, no drawing: median" "$(fmt "$med" '%.1f us')" "<= 20 us" "$(judge "$med" '<=' 20)"
row "match frame, no drawing: p99" "$(fmt "$p99" '%.1f us')" "<= 100 us" "$(judge "$p99" '<=' 100)"
row "  worst frame of the 36000" "$(fmt "$(counter "$game" $m max_us)" '%.0f us')" "" ""

offs=() nones=() sides=() floors=()
for seed in 1 2 3; do
  offs+=("$(counter "$game" "BM_BallInView/$seed/iterations:1" off_screen_pct)")
  nones+=("$(counter "$game" "BM_BallInView/$seed/iterations:1" no_ball_in_view_pct)")
  sides+=("$(counter "$game" "BM_BallInView/$seed/iterations:1" out_at_side)")
  floors+=("$(counter "$game" "BM_BallInView/$seed/iterations:1" lost_on_floor)")
done
worstOff=$(printf '%s\n' "${offs[@]}" | sort -g | tail -1)
# Shown, not judged: a ball may fly out past a cannon, and the rules let it.
row "ball in flight off screen, 600 s autoplay (worst seed)" "$(fmt "$worstOff" '%.2f %%')" "" ""
row "  balls out at the side / on the floor, seeds 1 / 2 / 3" \
  "$(fmt "${sides[0]}" '%.0f')/$(fmt "${floors[0]}" '%.0f') / $(fmt "${sides[1]}" '%.0f')/$(fmt "${floors[1]}" '%.0f') / $(fmt "${sides[2]}" '%.0f')/$(fmt "${floors[2]}" '%.0f')" "" ""
row "  no ball in view, seeds 1 / 2 / 3" \
  "$(fmt "${nones[0]}" '%.1f') / $(fmt "${nones[1]}" '%.1f') / $(fmt "${nones[2]}" '%.1f %%')" "" ""

r=BM_RenderedMatchFrame/iterations:1
med=$(counter "$game" $r median_ms)
p99=$(counter "$game" $r p99_ms)
row "drawn match frame 1080x1920, software: median" "$(fmt "$med" '%.2f ms')" "<= 4 ms" \
  "$(judge "$med" '<=' 4)"
row "drawn match frame 1080x1920, software: p99" "$(fmt "$p99" '%.2f ms')" "<= 8 ms" \
  "$(judge "$p99" '<=' 8)"

worst=$(counter "$game" BM_SceneChangeFrames/iterations:1 worst_ms)
row "longest frame at a scene change, in-process, software 1080x1920" "$(fmt "$worst" '%.1f ms')" \
  "<= 16.7 ms" "$(judge "$worst" '<=' 16.7)"
for change in MainMenu_to_LoadingScene LoadingScene_to_GamePlay GamePlay_to_MainMenu; do
  row "  ${change//_to_/ -> }" "$(fmt "$(counter "$game" BM_SceneChangeFrames/iterations:1 "ms_$change")" '%.1f ms')" "" ""
done
tab=0
for name in balls cannons paddles; do
  med=$(counter "$game" "BM_ShopTabFrame/$tab/iterations:1" median_ms)
  row "drawn menu, shop open on $name, software: median" "$(fmt "$med" '%.2f ms')" "<= 4 ms" \
    "$(judge "$med" '<=' 4)"
  tab=$((tab + 1))
done

echo "==> Start-up to the first presented frame, windowed (xvfb)" >&2
: >"$work/starts"
: >"$work/menu-starts"
# A start lasts a quarter of a second and a busy machine moves it by tens of milliseconds:
# at least 11 of them make the median.
startRuns=$((runs > 11 ? runs : 11))
for ((i = 0; i < startRuns; i++)); do
  xvfb-run -a "$bin" --seconds 0.05 --data-dir "$work/data-start" --log "$work/start.log" \
    >/dev/null 2>&1
  sed -n 's/.*first frame presented \([0-9.]*\) ms after start.*/\1/p' "$work/start.log" \
    >>"$work/starts"
  sed -n 's/.*first frame of MainMenu presented \([0-9.]*\) ms after start.*/\1/p' \
    "$work/start.log" >>"$work/menu-starts"
done
start=$(median <"$work/starts")
row "process start to first presented frame (Boot)" "$(fmt "$start" '%.0f ms')" "<= 150 ms" \
  "$(judge "$start" '<=' 150)"
menuStart=$(median <"$work/menu-starts")
row "process start to first presented frame of the menu" "$(fmt "$menuStart" '%.0f ms')" \
  "<= 120 ms" "$(judge "$menuStart" '<=' 120)"

echo "==> Scene changes, windowed 1080x1920 (xvfb), software renderer" >&2
# The script goes menu -> loading -> match -> menu twice; the game logs the longest frame of
# each change, from the frame that loads the scene through the new one's first frames.
xvfb-run -a -s "-screen 0 1200x2000x24" "$bin" --seconds 22 --ads nofill --window-size 1080x1920 \
  --script "$root/bench/window/scene_changes.script" --frame-timing \
  --data-dir "$work/data-changes" --log "$logs/scene_changes.log" >/dev/null 2>&1
changeMs() {  # "From -> To", or nothing for every change: the longest
  awk -v want="$1" '/frame timing: scene change/ {
      line = $0; sub(/.*scene change /, "", line); split(line, p, ", longest frame ")
      if (want == "" || p[1] == want) { ms = p[2] + 0; if (ms > worst) worst = ms; seen = 1 } }
    END { if (seen) print worst }' "$logs/scene_changes.log"
}
wworst=$(changeMs "")
row "longest frame at a scene change, windowed 1080x1920" "$(fmt "$wworst" '%.1f ms')" \
  "<= 16.7 ms" "$(judge "$wworst" '<=' 16.7)"
for change in "MainMenu -> LoadingScene" "LoadingScene -> GamePlay" "GamePlay -> MainMenu"; do
  row "  $change" "$(fmt "$(changeMs "$change")" '%.1f ms')" "" ""
done
# While a new scene's art is made off the frame, the window shows the last frame again.
held=$(sed -n 's/.*scene change .*, \([0-9]*\) frames held.*/\1/p' "$logs/scene_changes.log" | sort -n | tail -n 1)
row "  frames the old scene stays shown, at most" "${held:-?}" "" ""

echo "==> Peak memory: ${windowedSeconds} s windowed autoplay and the driver baseline" >&2
xvfb-run -a /usr/bin/time -f '%M' -o "$work/base-rss" "$build/bench/bench_sdl_window" 10 \
  >/dev/null 2>&1
xvfb-run -a /usr/bin/time -f '%M' -o "$work/win-rss" "$bin" --autoplay \
  --seconds "$windowedSeconds" --seed 1 --data-dir "$work/data-window" >/dev/null 2>&1
base=$(tail -n 1 "$work/base-rss")
win=$(tail -n 1 "$work/win-rss")
over=$(awk -v a="$win" -v b="$base" 'BEGIN { if (a != "" && b != "") print (a - b) / 1024 }')
row "peak RSS windowed ${windowedSeconds} s whole game, over the driver's" "$(fmt "$over" '%.1f MB')" \
  "<= 60 MB" "$(judge "$over" '<=' 60)"
row "  game / the same window and renderer, bare" \
  "$(fmt "$(awk -v a="$win" 'BEGIN { print a / 1024 }')" '%.1f') / $(fmt "$(awk -v a="$base" 'BEGIN { print a / 1024 }')" '%.1f MB')" \
  "" ""
hrss=$(median <"$work/headless-rss")
row "peak RSS headless 3600 s" "$(fmt "$(awk -v a="$hrss" 'BEGIN { print a / 1024 }')" '%.1f MB')" \
  "<= 60 MB" "$(judge "$(awk -v a="$hrss" 'BEGIN { print a / 1024 }')" '<=' 60)"

# Growth: the extra cost per object should not rise with their number.
growth() {  # benchmark counts... ; label
  local bm=$1 label=$2 base=$3
  shift 3
  local t0 prev="" last=""
  t0=$(counter "$game" "$bm/$base/iterations:1" median_us)
  row "  frame with $base $label" "$(fmt "$t0" '%.1f us')" "" ""
  for n in "$@"; do
    local t per
    t=$(counter "$game" "$bm/$n/iterations:1" median_us)
    per=$(awk -v t="$t" -v t0="$t0" -v n="$n" -v b="$base" 'BEGIN { if (t != "") print (t - t0) / (n - b) }')
    row "  frame with $n $label" "$(fmt "$t" '%.1f us') ($(fmt "$per" '%+.3f us') each)" "" ""
    prev=$last
    last=$per
  done
  # Linear or better: the last step costs at most twice per object what the one before did.
  local met
  met=$(awk -v a="$last" -v b="$prev" 'BEGIN { if (a == "" || b == "") print "n/a";
        else print (a <= 2 * (b > 0.05 ? b : 0.05)) ? "yes" : "NO" }')
  row "frame cost per $label, largest count" "$(fmt "$last" '%.3f us')" "<= 2x the step before" "$met"
}
growth BM_FrameWithObjects "scene objects" 1 10 100 1000
growth BM_FrameWithLostBalls "lost balls" 0 1 10 100

strip -o "$work/paddledunk.stripped" "$bin"
binBytes=$(stat -c %s "$work/paddledunk.stripped")
assetBytes=$(du -sbL "$build/assets" | awk '{print $1}')
total=$(awk -v a="$binBytes" -v b="$assetBytes" 'BEGIN { print (a + b) / 1048576 }')
row "shipped size: stripped binary + baked assets" "$(fmt "$total" '%.2f MB')" "<= 5 MB" \
  "$(judge "$total" '<=' 5)"
row "  binary / assets" "$(fmt "$(awk -v a="$binBytes" 'BEGIN { print a / 1048576 }')" '%.2f') / $(fmt "$(awk -v a="$assetBytes" 'BEGIN { print a / 1048576 }')" '%.2f MB')" "" ""
kinds=""
for kind in sprites sounds fonts scenes; do
  kb=$(du -sbL "$build/assets/$kind" 2>/dev/null | awk '{ printf "%.0f", $1 / 1024 }')
  kinds+="${kinds:+ / }${kb:-0}"
done
row "  assets: pictures / sounds / fonts / scenes" "$kinds KB" "" ""

# The browser build, when there is one (bash scripts/setup.sh web): its download as our server
# sends it (Brotli copies), one play in headless Chromium (scripts/web/browser-test.mjs), whose
# frame time is the game's own work in each browser frame (WebGL draws finish later), and the
# start through our server on loopback and on a phone's network (bench/web/browser-bench.mjs).
site="$root/build/web/site"
if [[ -f "$site/build.json" ]]; then
  echo "==> The browser build in headless Chromium" >&2
  webBytes=0
  for f in "$site"/*; do
    [[ -f "$f" && "$f" != *.gz && "$f" != *.br ]] || continue
    if [[ -f "$f.br" ]]; then f="$f.br"; fi
    webBytes=$((webBytes + $(stat -c %s "$f")))
  done
  webMb=$(awk -v a="$webBytes" 'BEGIN { print a / 1048576 }')
  row "browser: whole site as our server sends it (Brotli)" "$(fmt "$webMb" '%.2f MB')" "<= 5 MB" "$(judge "$webMb" '<=' 5)"
  firstMs="" frameMs=""
  modules="$root/build/web-tools/node_modules"
  if [[ -d "$modules/puppeteer-core" ]] &&
    node "$root/scripts/web/browser-test.mjs" "$site" "$root/build/web/assets" "$logs/web" "$modules" \
      "$root/build/web/out" "$root/src/platform/web" >"$logs/web.txt" 2>&1; then
    firstMs=$(awk -F'[:,]' '/"firstFrameMs"/ {gsub(/ /, "", $2); print $2}' "$logs/web/figures.json")
    frameMs=$(awk -F'[:,]' '/"medianFrameMs"/ {gsub(/ /, "", $2); print $2}' "$logs/web/figures.json")
  else
    echo "   the browser run failed or puppeteer-core is missing, see $logs/web.txt" >&2
  fi
  row "browser: navigation to first drawn frame" "$(fmt "$firstMs" '%.0f ms')" "<= 1500 ms" \
    "$(judge "$firstMs" '<=' 1500)"
  row "browser: median frame time of the match (game work)" "$(fmt "$frameMs" '%.2f ms')" "<= 8 ms" \
    "$(judge "$frameMs" '<=' 8)"
  web="$logs/web-start.json"
  rm -f "$web"
  if [[ -d "$modules/puppeteer-core" ]]; then
    node "$root/bench/web/browser-bench.mjs" "$site" "$modules" "$web" >"$logs/web-start.txt" 2>&1 ||
      echo "   the browser start benchmark failed, see $logs/web-start.txt" >&2
  fi
  webFig() { [[ -f "$web" ]] && awk -F'[:,]' -v k="\"$1\"" '$1 ~ k {gsub(/ /, "", $2); print $2}' "$web"; }
  mb() { awk -v a="$1" 'BEGIN { if (a != "") print a / 1e6 }'; }
  v=$(webFig loopbackMenuFrameMs)
  row "browser start, loopback: menu's first frame" "$(fmt "$v" '%.0f ms')" "<= 1000 ms" "$(judge "$v" '<=' 1000)"
  row "  loading picture's first contentful paint" "$(fmt "$(webFig loopbackFcpMs)" '%.0f ms')" "" ""
  v=$(webFig phoneFcpMs)
  row "browser start, 9 Mbit/s 170 ms: loading picture's FCP" "$(fmt "$v" '%.0f ms')" "<= 500 ms" "$(judge "$v" '<=' 500)"
  v=$(webFig phoneMenuFrameMs)
  row "browser start, 9 Mbit/s 170 ms: menu's first frame" "$(fmt "$v" '%.0f ms')" "<= 4000 ms" "$(judge "$v" '<=' 4000)"
  v=$(mb "$(webFig phoneBytesBeforeMenu)")
  row "  bytes before the menu's first frame" "$(fmt "$v" '%.2f MB')" "<= 3 MB" "$(judge "$v" '<=' 3)"
  row "  bytes in all, the service worker's counted" "$(fmt "$(mb "$(webFig phoneBytesInAll)")" '%.2f MB')" "" ""
  row "browser reload offline: menu's first frame" "$(fmt "$(webFig offlineReloadMenuFrameMs)" '%.0f ms')" "" ""
fi

# The scores service, when it is built: a board of a million scores, a load test on loopback,
# and the real game verifying a proof of about five minutes' play (bench/scores).
if [[ -x "$build/bench/bench_scores" ]]; then
  echo "==> The scores service on loopback (a million scores, 16 clients for 10 s)" >&2
  "$build/bench/bench_scores" 1000000 10 >"$logs/bench_scores.txt" 2>&1 ||
    echo "   bench_scores failed, see $logs/bench_scores.txt" >&2
  sc() { awk -v k="$1" '$1 == k { print $2 }' "$logs/bench_scores.txt"; }
  for q in top10 rank; do
    med=$(sc ${q}_median_ms)
    p99=$(sc ${q}_p99_ms)
    label=$([[ $q == top10 ]] && echo "top 10" || echo "rank, 2 each side")
    row "scores: $label at 10^6 scores, HTTP: median" "$(fmt "$med" '%.2f ms')" "<= 2 ms" \
      "$(judge "$med" '<=' 2)"
    row "scores: $label at 10^6 scores, HTTP: p99" "$(fmt "$p99" '%.2f ms')" "<= 10 ms" \
      "$(judge "$p99" '<=' 10)"
  done
  row "scores: load, $(sc load_clients) clients x $(sc load_seconds) s (req/s)" \
    "$(fmt "$(sc load_rps)" '%.0f /s')" ">= 1000 /s" "$(judge "$(sc load_rps)" '>=' 1000)"
  row "  requests / errors" "$(sc load_requests) / $(sc load_errors)" "0 errors" \
    "$(judge "$(sc load_errors)" '<=' 0)"
  vps=$(sc verify_per_core_second)
  row "scores: proofs verified per core second, $(sc verify_round_game_seconds) s round" \
    "$(fmt "$vps" '%.1f /s')" ">= 10 /s" "$(judge "$vps" '>=' 10)"
  row "  one worker, wall clock; proof size" \
    "$(fmt "$(sc verify_per_wall_second_one_worker)" '%.1f /s'); $(fmt "$(sc verify_proof_bytes)" '%.0f B')" "" ""
fi

echo
printf '%-54s %-26s %-22s %s\n' "benchmark" "figure" "aim" "met?"
printf '%-54s %-26s %-22s %s\n' "---------" "------" "---" "----"
for r in "${rows[@]}"; do
  IFS='|' read -r name figure aim met <<<"$r"
  printf '%-54s %-26s %-22s %s\n' "$name" "$figure" "$aim" "$met"
done
echo
echo "machine: $(nproc) cores; load average $loadStart at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end"
echo "windowed run: ${windowedSeconds} s of game time; process figures are medians of $runs runs"
