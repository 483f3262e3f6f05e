#!/bin/bash
# A heart won back: a warm mallet pair leaping up a fifth, with a soft chime on top.
. "$(dirname "$0")/../../tools/sounds/soundlib.sh"

step=$((RATE * 9 / 100))
voice "$WORK/pair.wav" inst_mallet 1 $step G4/1@0.8 D5/1@0.85 G5/6@0.9
voice "$WORK/top.wav" inst_chime 1 $step -/2 B5+D6/6@0.5
sx -m -v 0.7 "$WORK/pair.wav" -v 0.3 "$WORK/top.wav" "${FLOAT[@]}" "$WORK/heart.wav"
finish_effect "$WORK/heart.wav" "$1" -14
