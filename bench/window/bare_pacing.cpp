// The machine's own share of the windowed game's late frames: the game's frame pacer with no
// game around it, each frame a busy loop of the given milliseconds, at the same raised priority,
// for the given seconds. It counts what --frame-timing counts: gaps between frame starts over
// 16.7 ms, and how late the waits ended. Run beside the game, in the same minutes: what it
// shows the game could not help.
//   bench_bare_pacing [seconds = 600] [work ms = 5]
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/app/FramePacer.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    const double workMs = argc > 2 ? std::atof(argv[2]) : 5.0;
    constexpr double kFrame = 1.0 / 60.0;
    const bool high = SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH) == 0;
    const auto frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const auto frames = static_cast<long>(seconds / kFrame);
    const auto workTicks = static_cast<Uint64>(workMs / 1000.0 * frequency);
    pd::FramePacer pacer(kFrame);
    long over = 0, lateSmall = 0, lateMid = 0, lateBig = 0;
    double longest = 0, latest = 0;
    Uint64 last = 0;
    for (long i = 0; i < frames; ++i) {
        const Uint64 start = SDL_GetPerformanceCounter();
        if (last != 0) {
            const double gap = static_cast<double>(start - last) / frequency;
            longest = std::max(longest, gap);
            if (gap > kFrame + 1e-4) ++over;
        }
        last = start;
        while (SDL_GetPerformanceCounter() - start < workTicks) {
        }
        const pd::FramePacer::Wait wait = pacer.WaitForNextSlot(true);
        if (wait.waited && wait.late > 1e-4) {
            latest = std::max(latest, wait.late);
            ++(wait.late <= 0.0005 ? lateSmall : wait.late <= 0.002 ? lateMid : lateBig);
        }
    }
    std::printf(
        "bare pacing: %ld frames of %.1f ms work at %s priority, longest %.2f ms, %ld over "
        "16.7 ms; waits past the slot: %ld by up to 0.5 ms, %ld by 0.5-2 ms, %ld by more "
        "(longest %.2f ms)\n",
        frames, workMs, high ? "high" : "the ordinary", longest * 1000.0, over, lateSmall, lateMid,
        lateBig, latest * 1000.0);
    return 0;
}
