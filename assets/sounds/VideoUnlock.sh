#!/bin/bash
# A skin unlocked by a video: a rising shimmer sweep that lands on a wide, sparkling chord.
. "$(dirname "$0")/../../tools/sounds/soundlib.sh"

# The sweep: a soft sine gliding up an octave and a half, under a tremolo of bright noise.
sx -m -v 0.6 "$(gen synth 0.3 sine 500/1400 fade h 0.05 0.3 0.1)" \
  -v 0.2 "$(gen synth 0.3 whitenoise vol 0.5 highpass 6000 tremolo 19 80 fade h 0.1 0.3 0.1)" \
  "${FLOAT[@]}" "$WORK/sweep.wav"
step=$((RATE * 5 / 100))
voice "$WORK/chord.wav" inst_chime 3 $step -/5 A5/1@0.6 E6/1@0.7 A6+C#7+E7/8@0.8
sx -m -v 0.5 "$WORK/sweep.wav" -v 0.7 "$WORK/chord.wav" "${FLOAT[@]}" "$WORK/unlock.wav"
finish_effect "$WORK/unlock.wav" "$1" -14
