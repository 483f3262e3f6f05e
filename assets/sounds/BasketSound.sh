#!/bin/bash
# A dunk: the swish of the ball through the net, then a bright two-note "ding-ding" for the score.
. "$(dirname "$0")/../../tools/sounds/soundlib.sh"

# Noise bands entering one after another, each higher, read as the net whipping past.
swish=()
for band in 2500:0 3800:0.03 5500:0.06 8000:0.09; do
  swish+=(-v 0.3 "$(gen synth 0.24 whitenoise vol 0.5 bandpass ${band%:*} 1.2q fade h 0.05 0.24 0.19 pad ${band#*:})")
done
sx -m "${swish[@]}" "${FLOAT[@]}" "$WORK/swish.wav"

step=$((RATE * 8 / 100))
voice "$WORK/ding.wav" inst_chime 2 $step -/2 G6/1@0.8 C7/5
sx -m -v 0.8 "$WORK/swish.wav" -v 0.5 "$WORK/ding.wav" "${FLOAT[@]}" "$WORK/basket.wav"
finish_effect "$WORK/basket.wav" "$1" -14
