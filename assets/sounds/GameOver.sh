#!/bin/bash
# Game over: three mallet notes stepping down onto a soft minor chord that rings out.
. "$(dirname "$0")/../../tools/sounds/soundlib.sh"

step=$((RATE * 16 / 100))
voice "$WORK/tune.wav" inst_mallet 2 $step E5/1 D5/1@0.9 C5/1@0.85 A4/5@0.9
voice "$WORK/chord.wav" inst_mallet 1 $step -/3 F3+Ab3+C4/5@0.8
sx -m -v 0.6 "$WORK/tune.wav" -v 0.5 "$WORK/chord.wav" "${FLOAT[@]}" "$WORK/gameover.wav"
finish_effect "$WORK/gameover.wav" "$1" -14
