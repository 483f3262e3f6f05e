#!/bin/bash
# Star collected: a quick rising chime arpeggio that rings together, over a little glitter.
. "$(dirname "$0")/../../tools/sounds/soundlib.sh"

step=$((RATE * 35 / 1000))
voice "$WORK/arp.wav" inst_chime 5 $step C6/1@0.7 E6/1@0.75 G6/1@0.8 C7/1@0.9 E7/12
# Glitter: bright noise chopped by a fast tremolo, dying away under the chime.
sx -n "${FLOAT[@]}" "$WORK/glitter.wav" synth 0.5 whitenoise vol 0.5 highpass 7000 tremolo 23 90 \
  fade h 0.04 0.5 0.45 $(decay 0.9)
sx -m -v 0.8 "$WORK/arp.wav" -v 0.15 "$WORK/glitter.wav" "${FLOAT[@]}" "$WORK/star.wav"
finish_effect "$WORK/star.wav" "$1" -14
