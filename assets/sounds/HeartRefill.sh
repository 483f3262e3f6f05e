#!/bin/bash
# A heart landing back in its slot: a round "bloop" rising a fifth into a bright glassy ting,
# the loss's falling "bu-bum" turned upwards.
. "$(dirname "$0")/../../tools/sounds/soundlib.sh"

# Phase 25 starts the triangle at a zero crossing, like the sine, so the onset has no thump.
tone() { gen synth "$1" triangle "$2" 0 25 synth "$1" sine mix "$2" fade h 0.004 "$1" 0.04 lowpass 2400; }
sx "$(tone 0.09 390:590)" "${FLOAT[@]}" "$WORK/bloop.wav"
step=$((RATE * 6 / 100))
voice "$WORK/ting.wav" inst_chime 2 $step -/1 D6/1@0.6 G6/5@0.8
sx -m -v 0.8 "$WORK/bloop.wav" -v 0.5 "$WORK/ting.wav" "${FLOAT[@]}" "$WORK/refill.wav" trim 0 0.42 \
  fade h 0 0.42 0.12
finish_effect "$WORK/refill.wav" "$1" -14
