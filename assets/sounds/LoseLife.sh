#!/bin/bash
# A ball lost to the floor: a soft two-step "bu-bum" falling a fifth, muted and round.
. "$(dirname "$0")/../../tools/sounds/soundlib.sh"

# Phase 25 starts the triangle at a zero crossing, like the sine, so the onset has no thump.
tone() { gen synth "$1" triangle "$2" 0 25 synth "$1" sine mix "$2" fade h 0.004 "$1" 0.05 lowpass 1800; }
sx "$(tone 0.11 620:560)" "$(tone 0.19 420:380)" "${FLOAT[@]}" "$WORK/lose.wav" $(decay 0.6)
finish_effect "$WORK/lose.wav" "$1" -14
