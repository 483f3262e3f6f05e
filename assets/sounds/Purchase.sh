#!/bin/bash
# A skin bought with stars: two coin clinks and a bright register bell ringing out above them.
. "$(dirname "$0")/../../tools/sounds/soundlib.sh"

# The clinks: short metallic pings, a sixth apart, over a tiny noise tick each.
step=$((RATE * 6 / 100))
voice "$WORK/coins.wav" inst_chime 2 $step E6/1@0.7 C7/1@0.8 -/6
sx -m -v 0.7 "$(gen synth 0.01 whitenoise vol 0.5 highpass 5000 $(decay 0.01))" \
  -v 0.7 "$(gen synth 0.01 whitenoise vol 0.5 highpass 6000 $(decay 0.01) pad 0.06)" \
  "${FLOAT[@]}" "$WORK/ticks.wav"
# The bell: a mallet chord entering on the third step and ringing for half a second.
voice "$WORK/bell.wav" inst_mallet 1 $step -/2 G5+C6+E6/6@0.8
sx -m -v 0.55 "$WORK/coins.wav" -v 0.15 "$WORK/ticks.wav" -v 0.5 "$WORK/bell.wav" \
  "${FLOAT[@]}" "$WORK/purchase.wav"
finish_effect "$WORK/purchase.wav" "$1" -14
