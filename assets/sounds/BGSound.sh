#!/bin/bash
# Background music: an unhurried 16-bar evening groove in C at 90 bpm (electric-piano chords,
# round bass, vibraphone tune, soft chime arpeggios in the second half, brushed drums).
. "$(dirname "$0")/../../tools/sounds/soundlib.sh"

STEP=$((RATE * 60 / 90 / 4)) # samples per sixteenth; whole at 90 bpm so the loop is exact

inst_keys() { # electric piano: a warm fundamental and its octave
  local gate=$1 dur=$2 vel=$3
  shift 3
  envelope 130 $((RATE * 4)) "$gate" $((RATE / 8)) "$dur"
  additive "$SYNTH_LEN" "0:1 12:0.28" "$@"
  FX="$ADDITIVE $ENV vol $vel"
}
inst_pad() { # slow, soft pad: triangle waves, chorused at mixdown
  local gate=$1 dur=$2 vel=$3
  shift 3
  envelope $((RATE * 2 / 5)) 0 "$gate" $((RATE * 3 / 5)) "$dur"
  additive "$SYNTH_LEN" "0:1:triangle" "$@"
  FX="$ADDITIVE $ENV vol $vel"
}
inst_bass() { # plucked bass with enough upper harmonics to be heard on a phone
  local gate=$1 dur=$2 vel=$3
  shift 3
  envelope 180 $((RATE * 5)) "$gate" $((RATE / 16)) "$dur"
  additive "$SYNTH_LEN" "0:1 0:0.5:triangle 12:0.3" "$@"
  FX="$ADDITIVE $ENV vol $vel"
}
inst_kick() { # soft kick: a sine that drops fast from 170 to 48 Hz
  FX="synth 0.18 sine 48+170 reverse fade h 40s fade p 0 0.18 0.17 pad 0 $(($2 - RATE * 18 / 100))s vol $3"
}
inst_snap() { # brushed snare / finger-snap on the backbeat
  FX="synth 0.3 whitenoise vol 0.9 bandpass 2500 0.6q fade h 20s $(decay 0.6) pad 0 $(($2 - RATE * 3 / 10))s vol $3"
}
inst_hat() { # closed hi-hat
  FX="synth 0.1 whitenoise vol 0.6 highpass 7000 fade h 10s $(decay 0.2) pad 0 $(($2 - RATE / 10))s vol $3"
}

# Harmony, one entry per bar (a "|" splits a bar in halves): bass root and upper voicing.
CHORDS=(
  "F2 A3+C4+E4+G4" "E2 G3+B3+D4+E4" "D2 F3+A3+C4+E4" "C2 E3+G3+B3+D4"
  "F2 A3+C4+E4+G4" "E2 G3+B3+D4+E4" "D2 F3+A3+C4+E4" "G2 F3+A3+C4+D4|G2 F3+A3+B3+E4"
  "A2 G3+B3+C4+E4" "E2 G3+B3+D4+E4" "F2 A3+C4+E4+G4" "C2 E3+G3+B3+D4"
  "D2 F3+A3+C4+E4" "E2 G3+B3+D4+E4" "F2 A3+C4+E4+G4" "G2 F3+A3+C4+D4|G2 F3+A3+B3+E4"
)
declare -A FIFTH=([F2]=C3 [E2]=B2 [D2]=A2 [C2]=G2 [G2]=D3 [A2]=E3) # the bass answers each root with its fifth
MELODY=(
  "-/2 C5/2 E5/2 G5/4 A5/2 G5/2 E5/2" "D5/6 E5/2 B4/8"
  "-/2 A4/2 C5/2 E5/4 F5/2 E5/2 C5/2" "D5/6 C5/2 B4/4 G4/4"
  "-/2 C5/2 E5/2 G5/4 A5/2 G5/2 C6/2" "B5/6 A5/2 G5/4 E5/4"
  "F5/4 E5/2 D5/2 C5/4 A4/4" "D5/6 E5/2 D5/4 -/4"
  "C6/6 B5/2 A5/4 E5/4" "G5/6 E5/2 D5/4 B4/4"
  "A5/6 G5/2 E5/4 C5/4" "E5/6 D5/2 E5/8"
  "-/2 F5/2 E5/2 D5/2 C5/4 A4/4" "B4/2 D5/2 E5/4 G5/8"
  "A5/8 G5/4 E5/4" "D5/12 -/4"
)
# Arpeggio chord tones for the second half, low to high, kept off the tune's passing notes.
ARP=("A5 E6 A6" "G5 B5 E6" "A5 C6 F6" "G5 C6 E6" "A5 D6 F6" "G5 B5 E6" "A5 C6 F6" "G5 B5 D6")

keys=() pad=() bass=() lead=() arp=()
for bar in "${!CHORDS[@]}"; do
  padVel=$( ((bar < 8)) && echo 0.5 || echo 0.9)
  IFS='|' read -ra halves <<<"${CHORDS[bar]}"
  if ((${#halves[@]} == 2)); then # a turnaround bar
    keys+=("${halves[0]#* }/8@0.8" "${halves[1]#* }/8@0.65")
    pad+=("${halves[0]#* }/8@$padVel" "${halves[1]#* }/8@$padVel")
    bass+=(G2/6@0.9 G2/6@0.65)
    ((bar == 15)) && bass+=(D2/2@0.7 E2/2@0.75) || bass+=(B2/4@0.75) # walk into the next bar
  else
    root=${halves[0]% *} voicing=${halves[0]#* }
    if ((bar < 8)); then # 3+3+2 push in the first half, plain halves in the second
      keys+=("$voicing/6@0.85" "$voicing/6@0.6" "$voicing/4@0.7")
    else
      keys+=("$voicing/8@0.8" "$voicing/8@0.55")
    fi
    pad+=("$voicing/16@$padVel")
    bass+=("$root/6@0.9" "$root/6@0.65" "${FIFTH[$root]}/4@0.75")
  fi
  read -ra bar_notes <<<"${MELODY[bar]}"
  lead+=("${bar_notes[@]}")
  if ((bar < 8)); then
    arp+=(-/16)
  else
    read -r a b c <<<"${ARP[bar - 8]}"
    arp+=("$a/2@0.8" "$b/2@0.5" "$c/2@0.7" "$b/2@0.5" "$a/2@0.7" "$b/2@0.5" "$c/2@0.7" "$b/2@0.5")
  fi
done

hats8=() hats16=()
for _ in 1 2 3 4; do
  hats8+=(x/2@0.35 x/2@0.7)
  hats16+=(x/1@0.35 x/1@0.15 x/1@0.7 x/1@0.15)
done

W=$WORK
pids=()
voice "$W/keys.wav" inst_keys 2 $STEP "${keys[@]}" & pids+=($!)
voice "$W/pad.wav" inst_pad 2 $STEP "${pad[@]}" & pids+=($!)
voice "$W/bass.wav" inst_bass 1 $STEP "${bass[@]}" & pids+=($!)
voice "$W/lead.wav" inst_mallet 2 $STEP "${lead[@]}" & pids+=($!)
voice "$W/arp.wav" inst_chime 2 $STEP "${arp[@]}" & pids+=($!)
voice "$W/kick1.wav" inst_kick 1 $STEP x/10@0.9 x/6@0.6 & pids+=($!)
voice "$W/snap1.wav" inst_snap 1 $STEP -/4 x/8@0.8 x/4@0.8 & pids+=($!)
voice "$W/fill1.wav" inst_snap 1 $STEP -/4 x/8@0.8 x/2@0.4 x/2@0.8 & pids+=($!)
voice "$W/hat8.wav" inst_hat 1 $STEP "${hats8[@]}" & pids+=($!)
voice "$W/hat16.wav" inst_hat 1 $STEP "${hats16[@]}" & pids+=($!)
wait_all "${pids[@]}"

sx "$W/kick1.wav" "${FLOAT[@]}" "$W/kick.wav" repeat 15
sx $(printf "$W/snap1.wav %.0s" {1..15}) "$W/fill1.wav" "${FLOAT[@]}" "$W/snap.wav"
sx $(printf "$W/hat8.wav %.0s" {1..8}) $(printf "$W/hat16.wav %.0s" {1..8}) "${FLOAT[@]}" "$W/hat.wav"

LOOP=$(samples_of "$W/keys.wav")
for stem in keys pad bass lead arp kick snap hat; do
  if (($(samples_of "$W/$stem.wav") != LOOP)); then
    echo "$stem is $(samples_of "$W/$stem.wav") samples, the loop is $LOOP" >&2
    exit 1
  fi
done

# Each stem is rendered with the last two bars of the loop in front of it, and that pre-roll is
# dropped at the end: echoes and reverb that run over the loop's end then come back in at its
# start, as they will when the game loops it. Modulation rates are whole cycles per loop.
PRE=$((32 * STEP))
stereo() { # stem, then effects ending in a pan
  local stem=$1
  shift
  sx "$W/$stem.wav" "$W/$stem.wav" "${FLOAT[@]}" -c 2 "$W/$stem.st.wav" trim $((LOOP - PRE))s "$@"
}
stereo keys tremolo 4.5 20 remix 1v0.75 1v0.55 & pids=($!)
stereo pad lowpass 1500 chorus 0.7 0.9 55 0.4 0.375 2 -t remix 1v0.5 1v0.7 & pids+=($!)
stereo bass lowpass 1600 remix 1v0.8 1v0.8 & pids+=($!)
stereo lead tremolo 6 25 echo 0.8 0.8 500 0.22 remix 1v0.7 1v0.7 & pids+=($!)
stereo arp echo 0.8 0.8 333 0.3 remix 1v0.4 1v0.7 & pids+=($!)
stereo kick remix 1v0.8 1v0.8 & pids+=($!)
stereo snap remix 1v0.7 1v0.5 & pids+=($!)
stereo hat remix 1v0.45 1v0.65 & pids+=($!)
wait_all "${pids[@]}"

# Levels are set so that, measured, the tune sits on top, keys and bass just under it, then
# drums and pad; the arpeggio is a background shimmer.
sx -m -v 0.8 "$W/keys.st.wav" -v 0.3 "$W/pad.st.wav" -v 0.5 "$W/lead.st.wav" \
  -v 0.5 "$W/arp.st.wav" -v 0.3 "$W/snap.st.wav" "${FLOAT[@]}" "$W/wet.wav" \
  reverb -w 60 45 90 100 12 &
pids=($!)
sx -m -v 0.93 "$W/keys.st.wav" -v 0.2 "$W/pad.st.wav" -v 0.15 "$W/bass.st.wav" \
  -v 0.42 "$W/lead.st.wav" -v 0.45 "$W/arp.st.wav" -v 0.17 "$W/kick.st.wav" \
  -v 0.9 "$W/snap.st.wav" -v 0.6 "$W/hat.st.wav" "${FLOAT[@]}" "$W/dry.wav"
wait_all "${pids[@]}"
sx -m -v 1 "$W/dry.wav" -v 0.45 "$W/wet.wav" "${FLOAT[@]}" "$W/mix.wav" \
  highpass 25 trim ${PRE}s ${LOOP}s
sx "$W/mix.wav" -C 3 "$1" gain -n -2
