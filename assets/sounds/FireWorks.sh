#!/bin/bash
# Main-menu fireworks, a 10 s loop: whistling rockets, booming bursts with crackling trails and
# distant pops, spread across the stereo field under an open-air reverb.
. "$(dirname "$0")/../../tools/sounds/soundlib.sh"

STEP=$((RATE / 100)) # events are placed on a 10 ms grid
LOOP=1000            # steps
TAIL=400             # long enough for the last burst and the reverb; folded onto the start

# Every render of a noise starts from the same seed (-R), so each event cuts its own stretch out
# of a longer noise by offset and no two bursts sound alike.
fit() { # sound length in samples, slot in samples -> FIT, effects that fill the slot exactly
  local len=$1
  ((len > $2)) && len=$2
  FIT="trim 0 ${len}s fade t 0 ${len}s 200s pad 0 $(($2 - len))s"
}
inst_whistle() { # rising tone with a breathy hiss; its param is the top pitch in Hz
  fit $RATE "$2"
  FX="channels 2 synth 1.0 sine 700:$4 pinknoise remix 1v0.8,2v0.1 highpass 500 lowpass 7000
      fade q 0.5 1.0 0.04 $FIT vol $3"
}
inst_bang() { # a burst: brown-noise boom, a pink-noise crack a phone can play, a falling thump
  fit $((RATE * 18 / 10)) "$2"
  FX="channels 3 synth 9 brownnoise pinknoise sine 0 trim $4 1.8
      synth 1.8 sine mix 0 sine mix 0 sine mix 80:35 remix 1v0.55,2v0.2,3v0.25 lowpass 3000
      fade h 40s $(decay 2.2) $FIT vol $3"
}
inst_crackle() { # the burning trail: a random telegraph signal, differentiated into sharp ticks
  fit $((RATE * 16 / 10)) "$2"
  FX="synth 9 whitenoise trim $4 1.6 lowpass 28 lowpass 28 overdrive 90 0
      highpass 2500 highpass 2500 fade h 0.08 1.6 1.2 $FIT vol $3"
}
inst_pop() { # small far-off report
  fit $((RATE * 3 / 10)) "$2"
  FX="synth 9 whitenoise trim $4 0.3 vol 0.5 bandpass 700 1q fade h 30s $(decay 0.35)
      $FIT vol $3"
}

# time (s), event, stereo side, level, param
EVENTS="
0.20 whistle C 0.35 2500
1.20 bang    C 1.00 0.0
1.35 crackle C 0.70 0.0
1.90 pop     L 0.50 0.5
2.40 bang    R 0.55 2.0
2.55 crackle R 0.40 1.6
3.30 pop     R 0.45 1.1
3.60 whistle L 0.30 2200
4.55 bang    L 0.90 4.0
4.70 crackle L 0.65 3.2
5.40 pop     C 0.40 2.3
5.60 pop     R 0.35 3.0
6.10 bang    R 0.50 6.0
6.30 whistle R 0.32 2800
7.30 bang    C 0.95 7.0
7.45 crackle C 0.75 4.8
8.10 pop     L 0.45 4.1
8.60 bang    L 0.60 5.0
8.75 crackle L 0.45 6.4
9.40 pop     R 0.40 5.5
"

pids=()
groups=()
for side in L C R; do
  for kind in whistle bang crackle pop; do
    at=() params=() levels=()
    while read -r time ev s level param; do
      [[ $ev == "$kind" && $s == "$side" ]] || continue
      at+=($((10#${time/./})))
      params+=("$param")
      levels+=("$level")
    done <<<"$EVENTS"
    ((${#at[@]})) || continue
    at+=($((LOOP + TAIL)))
    tokens=()
    ((at[0] > 0)) && tokens+=("-/${at[0]}")
    for i in "${!params[@]}"; do
      tokens+=("${params[i]}/$((at[i + 1] - at[i]))@${levels[i]}")
    done
    voice "$WORK/$side$kind.wav" inst_$kind 2 $STEP "${tokens[@]}" &
    pids+=($!)
    groups+=("$side$kind")
  done
done
wait_all "${pids[@]}"

# Pan each side, mix, and fold what rings past the loop's end back onto its start.
inputs=()
for g in "${groups[@]}"; do
  case ${g:0:1} in L) pan=1v0.85\ 1v0.35 ;; C) pan=1v0.6\ 1v0.6 ;; R) pan=1v0.35\ 1v0.85 ;; esac
  sx "$WORK/$g.wav" "${FLOAT[@]}" -c 2 "$WORK/$g.st.wav" remix $pan
  inputs+=(-v 0.5 "$WORK/$g.st.wav")
done
sx -m "${inputs[@]}" "${FLOAT[@]}" "$WORK/all.wav" reverb 45 60 100 100 30 -4 highpass 25
sx "$WORK/all.wav" "${FLOAT[@]}" "$WORK/head.wav" trim 0 $((LOOP * STEP))s
sx "$WORK/all.wav" "${FLOAT[@]}" "$WORK/tail.wav" trim $((LOOP * STEP))s
sx -m -v 1 "$WORK/head.wav" -v 1 "$WORK/tail.wav" "${FLOAT[@]}" "$WORK/loop.wav"
sx "$WORK/loop.wav" -C 3 "$1" gain -n -2
