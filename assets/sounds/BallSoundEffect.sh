#!/bin/bash
# The ball bouncing off the paddle: a rubbery "thwop" that drops in pitch, with a short slap on top.
. "$(dirname "$0")/../../tools/sounds/soundlib.sh"

# A reversed square-law sweep falls fast first and then settles, which is what sells "rubber".
# The triangle keeps harmonics so the bounce still reads on phone speakers.
body="synth 0.2 triangle 150+520 synth 0.2 sine mix 150+520 reverse $(decay 0.45) lowpass 2500"
ring="synth 0.15 sine 330+1250 reverse $(decay 0.15)"
slap="synth 0.015 pinknoise lowpass 3000 $(decay 0.04)"
sx -m -v 0.6 "$(gen $body)" -v 0.2 "$(gen $ring)" -v 0.5 "$(gen $slap)" \
  "${FLOAT[@]}" "$WORK/bounce.wav"
finish_effect "$WORK/bounce.wav" "$1" -14
