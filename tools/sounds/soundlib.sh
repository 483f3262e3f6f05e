# Shared helpers for the sound recipes in assets/sounds/. Sourced by bash; every recipe renders
# one clip with sox alone, so the bake needs nothing but sox and bash.
#
# Every sox call runs with -R: noise, dither and the Ogg stream serial are then seeded the same
# way on every run, so a recipe always produces byte-identical files.

set -euo pipefail

SOX=${SOX:-sox}
RATE=44100
WORK=$(mktemp -d "${TMPDIR:-/tmp}/paddledunk-sound.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

sx() { "$SOX" -R -V2 "$@"; }

# Effect for an exponential decay that falls 100 dB over FALL seconds, from the start of the
# audio; the audio must not be longer than FALL. It is sox's exponential wave, one falling period
# of it, as an amplitude modulator (sox's log fade would do, but silently does nothing when the
# fade is longer than the audio, and warns when it is cut short).
decay() { awk -v fall="$1" 'BEGIN { printf "synth 0 exp amod %.6f 0 0 0 50", 1 / fall }'; }

# Intermediate files keep float samples so levels can be set once, at the end.
FLOAT=(-t wav -e floating-point -b 32 -r $RATE)

# A sox "input" that synthesises mono audio on the fly from the given effect chain.
gen() { printf '|%s -R -V2 -r %d -c 1 -n -p %s' "$SOX" $RATE "$*"; }

# Note name (C4, F#3, Bb2) plus an optional semitone shift, as sox's "%semitones from A4", into
# SEMI (a variable rather than output: this runs for every partial of every note).
semi() {
  local name=$1 base acc=0
  case ${name:0:1} in
    C) base=-9 ;; D) base=-7 ;; E) base=-5 ;; F) base=-4 ;; G) base=-2 ;; A) base=0 ;; B) base=2 ;;
    *) echo "bad note '$name'" >&2; return 1 ;;
  esac
  case ${name:1:1} in '#') acc=1 ;; b) acc=-1 ;; esac
  SEMI="%$((base + acc + (${name: -1} - 4) * 12 + ${2:-0}))"
}

# Envelope effects for one note, all lengths in samples: attack, the time the exponential decay
# takes to fall by 100 dB (0 to sustain), how long the note is held, its release and the slot it
# must fill exactly. Sets SYNTH_LEN (how much the synth must render) and ENV (effects after it).
envelope() {
  local att=$1 decay=$2 gate=$3 rel=$4 dur=$5 len
  len=$((gate + rel))
  ((len > dur)) && len=$dur
  ((decay > 0 && len > decay)) && len=$decay
  ((rel > len)) && rel=$len
  SYNTH_LEN=$len
  ENV="fade h ${att}s"
  if ((decay > 0)); then # as decay() does it, without forking awk for every note
    local microhertz=$((RATE * 1000000 / decay))
    printf -v ENV '%s synth 0 exp amod %d.%06d 0 0 0 50' "$ENV" $((microhertz / 1000000)) $((microhertz % 1000000))
  fi
  ENV+=" fade t 0 ${len}s ${rel}s"
  ((dur > len)) && ENV+=" pad 0 $((dur - len))s"
  return 0
}

# Additive tone: every note of a chord gets the same partials, each a wave (sine unless named)
# at a semitone offset from the note with a relative level, summed down to one channel and
# scaled so the sum cannot clip however many notes there are. Waves start at a zero crossing.
# Sets ADDITIVE to the synth chain.
# Usage: additive SAMPLES "OFFSET:LEVEL[:WAVE] ..." NOTE...
declare -A ADDITIVE_LEVELS
additive() {
  local len=$1 partials=$2 note p i synth="" mixdown="" ch=0
  shift 2
  local -a level part
  if [[ -z ${ADDITIVE_LEVELS["$partials/$#"]:-} ]]; then
    ADDITIVE_LEVELS["$partials/$#"]=$(awk -v n=$# -v partials="$partials" 'BEGIN {
      k = split(partials, s, " ")
      for (i = 1; i <= k; i++) { split(s[i], a, ":"); l[i] = a[2]; t += a[2] }
      for (i = 1; i <= k; i++) printf "%.4f ", l[i] / (t * n) }')
  fi
  read -ra level <<<"${ADDITIVE_LEVELS["$partials/$#"]}"
  for note in "$@"; do
    i=0
    for p in $partials; do
      IFS=: read -ra part <<<"$p"
      semi "$note" "${part[0]}"
      case ${part[2]:-sine} in
        triangle) synth+=" triangle $SEMI 0 25" ;;
        sawtooth) synth+=" sawtooth $SEMI 0 50" ;;
        *) synth+=" ${part[2]:-sine} $SEMI" ;;
      esac
      ch=$((ch + 1))
      mixdown+="${mixdown:+,}${ch}v${level[i]}"
      i=$((i + 1))
    done
  done
  ADDITIVE="channels $ch synth ${len}s$synth remix $mixdown"
}

# Renders a voice from tokens "NOTE/STEPS[@VELOCITY]" into a float file. NOTE is a note name, a
# chord joined with '+', or '-' for a rest. Notes are dealt round-robin to LANES lanes so each can
# ring on until its lane's next note starts. The instrument is a shell function called as
#   INSTR GATE DUR VELOCITY NOTE...
# that sets FX to the effects which synthesise exactly DUR samples (gate = the written length).
# Each distinct note is rendered once, all of them at the same time, and the lanes are then
# stitched together from those files.
# Usage: voice OUT INSTR LANES STEP_SAMPLES TOKEN...
voice() {
  local out=$1 instr=$2 lanes=$3 step=$4
  shift 4
  local -a notes=() steps=() vels=() starts=()
  local tok body vel t=0 n
  for tok in "$@"; do
    body=${tok%@*} vel=1
    [[ $tok == *@* ]] && vel=${tok#*@}
    notes+=("${body%/*}")
    steps+=("${body#*/}")
    vels+=("$vel")
    starts+=($t)
    t=$((t + ${body#*/} * step))
  done
  n=${#notes[@]}
  starts+=($t)

  local cache="$out.notes" lane i j dur laneVol fx
  mkdir -p "$cache"
  local -A rendered=()
  local -a pids=() laneFiles=() chord
  # Overlapping rings add up; scaling lanes by 1/sqrt(count) keeps the sum from clipping.
  laneVol=$(awk -v n="$lanes" 'BEGIN { printf "%.4f", 1 / sqrt(n) }')
  for ((lane = 0; lane < lanes && lane < n; lane++)); do
    local -a parts=()
    local -a fxs=()
    ((starts[lane] > 0)) && fxs+=("trim 0 ${starts[lane]}s")
    for ((i = lane; i < n; i += lanes)); do
      j=$((i + lanes))
      ((j > n)) && j=$n
      dur=$((starts[j] - starts[i]))
      if [[ ${notes[i]} == - ]]; then
        fxs+=("trim 0 ${dur}s")
      else
        IFS=+ read -ra chord <<<"${notes[i]}"
        "$instr" $((steps[i] * step)) $dur "${vels[i]}" "${chord[@]}"
        fxs+=("$FX")
      fi
    done
    for fx in "${fxs[@]}"; do
      if [[ -z ${rendered["$fx"]:-} ]]; then
        rendered["$fx"]="$cache/${#rendered[@]}.wav"
        # shellcheck disable=SC2086 # an effect chain, split into words on purpose
        sx -r $RATE -c 1 -n "${FLOAT[@]}" "${rendered["$fx"]}" $fx &
        pids+=($!)
      fi
      parts+=("${rendered["$fx"]}")
    done
    printf '%s\n' "${parts[@]}" >"$out.lane$lane.list"
    laneFiles+=(-v "$laneVol" "$out.lane$lane")
  done
  wait_all "${pids[@]}"
  pids=()
  for ((lane = 0; lane < lanes && lane < n; lane++)); do
    mapfile -t parts <"$out.lane$lane.list"
    sx "${parts[@]}" "${FLOAT[@]}" "$out.lane$lane" &
    pids+=($!)
  done
  wait_all "${pids[@]}"
  if ((lane == 1)); then
    mv "$out.lane0" "$out"
  else
    sx -m "${laneFiles[@]}" "${FLOAT[@]}" "$out"
  fi
  rm -rf "$cache" "$out".lane*
}

# Peak level of a file in dBFS.
peak_of() { sx "$1" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4; exit }'; }

# RMS in dB of the loudest 50 ms of a mono file.
loudness_of() { "$SOX" "$1" -t dat - | awk -f "$(dirname "${BASH_SOURCE[0]}")/loudness.awk"; }

# Writes a finished effect: DC removed, clean ends, mono, its loudest 50 ms at TARGET dB RMS (so
# all effects feel equally loud) unless that would push the peak past -1.2 dB. OUT ending in .ogg
# is Ogg Vorbis at quality 5, which no ear tells from the 16-bit WAV it would otherwise be and
# takes a sixth of its bytes; the mixer decodes it once, when the clip is first loaded. The codec
# smears a sharp attack a little ahead of itself, so 3 ms of silence lead in: the clip still
# starts from silence, and 3 ms is far below what anyone hears as late.
# Usage: finish_effect IN OUT TARGET_RMS_DB
finish_effect() {
  local in=$1 out=$2 target=$3 clean="$WORK/finish.wav" gain format lead=()
  sx "$in" "${FLOAT[@]}" -c 1 "$clean" highpass 30 fade h 0.001 -0 0.004
  gain=$(awk -v t="$target" -v rms="$(loudness_of "$clean")" -v pk="$(peak_of "$clean")" \
    'BEGIN { g = t - rms; if (g > -1.2 - pk) g = -1.2 - pk; printf "%.2f", g }')
  if [[ $out == *.ogg ]]; then
    format=(-C 5)
    lead=(pad 0.003 0)
  else
    format=(-t wav -e signed-integer -b 16)
  fi
  sx -D "$clean" "${format[@]}" -c 1 -r $RATE "$out" gain "$gain" "${lead[@]}"
}

# Sample count of a file.
samples_of() { "$SOX" --i -s "$1"; }

# Instruments for voice(): called as INSTR GATE DUR VELOCITY NOTE..., they set FX.

# Soft mallet (vibraphone-like): a long ringing fundamental with a faint double-octave shimmer.
inst_mallet() {
  local gate=$1 dur=$2 vel=$3
  shift 3
  envelope 40 $((RATE * 3)) "$gate" $((RATE / 5)) "$dur"
  additive "$SYNTH_LEN" "0:1 24:0.18 40:0.04" "$@"
  FX="$ADDITIVE $ENV vol $vel"
}

# Glassy chime: strong upper partials and a quick decay, for sparkles and score accents.
inst_chime() {
  local gate=$1 dur=$2 vel=$3
  shift 3
  envelope 20 $((RATE * 6 / 5)) "$gate" $((RATE / 4)) "$dur"
  additive "$SYNTH_LEN" "0:1 12:0.3 19:0.25 29:0.12" "$@"
  FX="$ADDITIVE $ENV vol $vel"
}

# Waits for background renders by pid, so that one failing fails the recipe.
wait_all() {
  local pid
  for pid in "$@"; do wait "$pid"; done
}
