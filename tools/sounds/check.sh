#!/bin/bash
# Renders every sound recipe twice and checks what the game and its players rely on: the same
# recipe gives the same bytes, formats and lengths are right, nothing clips, effects start and
# end silent at a similar loudness, the loops join without a jump, and the set stays small.
# Usage: check.sh RECIPE_DIR
set -euo pipefail

recipes=$1
SOX=${SOX:-sox}
export SOX
work=$(mktemp -d "${TMPDIR:-/tmp}/paddledunk-soundcheck.XXXXXX")
trap 'rm -rf "$work"' EXIT

# clip, format, effect or loop, shortest and longest length in seconds
CLIPS="buttonClick ogg effect 0.03 0.1
BallSoundEffect ogg effect 0.15 0.25
BasketSound ogg effect 0.5 0.8
StarSoundEffect ogg effect 0.4 0.7
LoseLife ogg effect 0.2 0.4
GameOver ogg effect 1.0 1.5
HeartPickup ogg effect 0.5 0.9
HeartRefill ogg effect 0.3 0.5
Purchase ogg effect 0.4 0.7
VideoUnlock ogg effect 0.6 0.9
FireWorks ogg loop 6 12
BGSound ogg loop 30 120"
MAX_BYTES=1500000

failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

for recipe in "$recipes"/*.sh; do
  name=$(basename "$recipe" .sh)
  grep -q "^$name " <<<"$CLIPS" || fail "$name: a recipe this check does not know"
done

mkdir "$work/a" "$work/b"
pids=()
while read -r name ext _; do
  for run in a b; do
    bash "$recipes/$name.sh" "$work/$run/$name.$ext" &
    pids+=($!)
  done
done <<<"$CLIPS"
for pid in "${pids[@]}"; do wait "$pid" || fail "a recipe did not render"; done

overall() { # file, key -> value for all channels together (stats prints it first)
  "$SOX" "$1" -n stats 2>&1 | awk -v key="$2" 'index($0, key) == 1 {
    sub(key, ""); split($0, v, " "); print v[1]; exit }'
}
awk_true() { awk "BEGIN { exit !($1) }"; }

loudness=()
total=0
while read -r name ext kind shortest longest; do
  f="$work/a/$name.$ext"
  [[ -f $f ]] || continue
  cmp -s "$f" "$work/b/$name.$ext" || fail "$name: two renders differ"
  total=$((total + $(stat -c %s "$f")))

  rate=$("$SOX" --i -r "$f")
  ((rate == 44100)) || fail "$name: rate $rate"
  len=$("$SOX" --i -D "$f")
  awk_true "$len >= $shortest && $len <= $longest" || fail "$name: $len s, wanted $shortest-$longest"
  peak=$(overall "$f" "Pk lev dB")
  awk_true "$peak <= -1" || fail "$name: peak $peak dBFS"
  dc=$(overall "$f" "DC offset")
  awk_true "$dc < 0.002 && $dc > -0.002" || fail "$name: DC offset $dc"

  if [[ $ext == wav ]]; then
    [[ $("$SOX" --i -b "$f") == 16 ]] || fail "$name: not 16-bit"
  else
    [[ $("$SOX" --i -t "$f") == vorbis ]] || fail "$name: not Ogg Vorbis"
  fi
  if [[ $kind == effect ]]; then
    [[ $("$SOX" --i -c "$f") == 1 ]] || fail "$name: not mono"
    # A click at either end shows up as a sample far from zero there.
    ends=$("$SOX" "$f" -t dat - | awk '!/^;/ { if (!n++) first = $2; last = $2 }
      END { print (first < 0 ? -first : first) + 0, (last < 0 ? -last : last) + 0 }')
    awk_true "$(echo "$ends" | awk '{ print $1 " < 0.001 && " $2 " < 0.001" }')" ||
      fail "$name: does not start and end at silence ($ends)"
    loudness+=("$("$SOX" "$f" -t dat - | awk -f "$(dirname "$0")/loudness.awk") $name")
  else
    # Played end to end, the step across the join must look like the steps around it: a cut
    # in the middle of a sound stands out several times above their RMS.
    "$SOX" "$f" "$work/end.dat" trim -0.02
    "$SOX" "$f" "$work/start.dat" trim 0 0.02
    seam=$(cat "$work/end.dat" "$work/start.dat" | awk -v join=$((rate / 50 + 1)) '!/^;/ {
        n++
        for (c = 2; c <= NF; c++) {
          if (n > 1) {
            d = $c - prev[c]; if (d < 0) d = -d
            if (n == join) { if (d > seam) seam = d } else { sum += d * d; k++ }
          }
          prev[c] = $c
        } }
      END { printf "%.2f", seam / sqrt(sum / k + 1e-12) }')
    awk_true "$seam <= 2.5" || fail "$name: the loop jumps at its join ($seam x the usual step)"
  fi
done <<<"$CLIPS"

# Effects are levelled on their loudest 50 ms; they should land within a few dB of each other.
spread=$(printf '%s\n' "${loudness[@]}" | awk 'NR == 1 || $1 > hi { hi = $1 } NR == 1 || $1 < lo { lo = $1 }
  END { printf "%.1f", hi - lo }')
awk_true "$spread <= 4" || fail "effects differ in loudness by $spread dB: ${loudness[*]}"

((total <= MAX_BYTES)) || fail "the clips take $total bytes, more than $MAX_BYTES"

if ((failures)); then
  echo "$failures sound check(s) failed" >&2
  exit 1
fi
echo "sound clips ok ($total bytes)"
