#!/bin/sh
# Windowed start-up time (process start to the first presented frame) and peak memory of a
# 60 s windowed run, under a virtual X display. Each figure is taken with the renderer SDL
# picks (accelerated; on a display without a GPU that is Mesa's llvmpipe) and with SDL's
# software renderer drawing straight to the window.
#
#   bench/app/startup_memory.sh [path/to/paddledunk] [seconds]
set -eu
BIN=${1:-build/paddledunk}
SECONDS_RUN=${2:-60}
RUNS=${RUNS:-7}
SCENE_ARGS=${SCENE:+--scene $SCENE}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

measure() {  # label, then environment assignments
    label=$1; shift
    : > "$WORK/starts"
    i=0
    while [ $i -lt "$RUNS" ]; do
        env "$@" xvfb-run -a "$BIN" --seconds 0.05 --data-dir "$WORK/data" $SCENE_ARGS \
            --log "$WORK/start.log" >/dev/null 2>&1
        sed -n 's/.*first frame presented \([0-9.]*\) ms after start.*/\1/p' "$WORK/start.log" \
            >> "$WORK/starts"
        i=$((i + 1))
    done
    start=$(median < "$WORK/starts")
    env "$@" xvfb-run -a /usr/bin/time -f '%M' -o "$WORK/rss" "$BIN" --seconds "$SECONDS_RUN" \
        --data-dir "$WORK/data" $SCENE_ARGS >/dev/null 2>&1
    rss=$(cat "$WORK/rss")
    printf '%-28s first frame %6.1f ms (median of %d)   peak RSS %6.1f MB over %s s\n' \
        "$label" "$start" "$RUNS" "$(echo "$rss / 1024" | bc -l)" "$SECONDS_RUN"
}

measure "accelerated (default)" PADDLEDUNK_BENCH=1
measure "software to the window" SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
