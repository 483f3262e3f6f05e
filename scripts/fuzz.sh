#!/usr/bin/env bash
# Builds the "fuzz" preset and fuzzes every loader for a while:
#   scripts/fuzz.sh [seconds-per-target [target...]]    (default 60 s, every target)
# Each target first replays its past findings (fuzz/regressions/<family>), then fuzzes from a
# copy of fuzz/corpus/<family> plus today's scene and settings files, with -seed=1 so two runs
# of one tree take the same path. A target's family is its name without "_file" or "_game": the
# slow target that reads a file or starts the game shares seeds and findings with the fast one
# that feeds the same reader in memory.
# Prints one line per target; exits non-zero when any target crashed, hung, leaked or ran out
# of memory. What it found is kept in build/fuzz/findings/<target>/.
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "usage: $0 [seconds-per-target [target...]]" >&2
  exit 2
fi
shift || true
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

targets=()
for src in fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
if (($# > 0)); then
  for t in "$@"; do
    if [[ ! -f "fuzz/$t.cpp" ]]; then
      echo "$0: no target $t (the targets: ${targets[*]})" >&2
      exit 2
    fi
  done
  targets=("$@")
fi

echo "==> Building the fuzz preset"
buildlog="$(mktemp)"
trap 'rm -f "$buildlog"' EXIT
if ! { cmake --preset fuzz && cmake --build --preset fuzz --target "${targets[@]}"; } >"$buildlog" 2>&1; then
  tail -40 "$buildlog" >&2
  exit 1
fi

bin="build/fuzz/fuzz"
work="build/fuzz/runs"
findings="build/fuzz/findings"
rm -rf "$work"
mkdir -p "$work"

# Leaks count as findings; a sanitizer report must stop the run rather than scroll past.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

status=0
rows=()
for t in "${targets[@]}"; do
  family="${t%_file}"
  family="${family%_game}"
  corpus="$work/$t/corpus"
  artifacts="$findings/$t"
  mkdir -p "$corpus" "$artifacts"
  cp fuzz/corpus/"$family"/* "$corpus"/ 2>/dev/null || true
  extra=()
  if [[ "$family" == fuzz_settings ]]; then
    cp assets/settings.json "$corpus"/current-settings.json
  fi
  if [[ "$t" == fuzz_scene ]]; then
    cp assets/scenes/*.json "$corpus"/ 2>/dev/null || true
    # The templates the menu and the shop are built of are scene data from outside too.
    for f in assets/scenes/templates/*.json; do cp "$f" "$corpus/template-$(basename "$f")"; done
    PADDLEDUNK_FUZZ_DICT="$work/$t/words.dict" "$bin/$t"
    extra+=("-dict=$work/$t/words.dict")
  fi
  log="$work/$t/log.txt"
  touch "$work/$t/started"
  rc=0
  # Past findings run once each: as seeds their size (some are hundreds of KB) would make
  # every mutation that large and the run crawl.
  regressions=(fuzz/regressions/"$family"/*)
  if [[ -e "${regressions[0]}" ]]; then
    echo "==> $t: replaying ${#regressions[@]} past findings"
    "$bin/$t" -rss_limit_mb=4096 -artifact_prefix="$artifacts/" "${regressions[@]}" \
      >"$work/$t/replay.txt" 2>&1 || rc=$?
  fi
  echo "==> $t for ${seconds}s"
  "$bin/$t" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${extra[@]}" "$corpus" >"$log" 2>&1 || rc=$?
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if [[ -z "$execs" ]]; then
    execs="$(sed -n 's/^#\([0-9]*\).*/\1/p' "$log" | tail -1)"
  fi
  execs="${execs:-0}"
  found="$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) -newer "$work/$t/started" | wc -l)"
  rows+=("$(printf '%-20s %8s %12s %10s %9s' "$t" "$seconds" "$execs" $((execs / seconds)) "$found")")
  if ((rc != 0)) || ((found > 0)); then
    status=1
    grep -h -m1 -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|fuzz_[a-z]+: )' \
      "$work/$t/replay.txt" "$log" 2>/dev/null >&2 || true
    echo "    see $log and $artifacts/" >&2
  fi
done

echo
printf '%-20s %8s %12s %10s %9s\n' target seconds executions "exec/s" findings
printf '%s\n' "${rows[@]}"
exit "$status"
