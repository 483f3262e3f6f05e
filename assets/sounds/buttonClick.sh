#!/bin/bash
# A soft, short UI click: a quick falling blip over a tiny noise tick.
. "$(dirname "$0")/../../tools/sounds/soundlib.sh"

sx -m -v 0.8 "$(gen synth 0.06 sine 1600/700 $(decay 0.06) lowpass 4000)" \
  -v 0.2 "$(gen synth 0.008 whitenoise bandpass 3000 1q $(decay 0.008))" \
  "${FLOAT[@]}" "$WORK/click.wav"
finish_effect "$WORK/click.wav" "$1" -17
