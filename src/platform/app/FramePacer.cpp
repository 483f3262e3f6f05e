#include "platform/app/FramePacer.h"

#include <chrono>
#include <thread>

namespace pd {

namespace {
// How long before a slot the wait stops sleeping and spins. A sleep may wake a millisecond
// late, and a frame that late is a visible hitch. Over ten minutes on a shared virtual machine,
// spinning 3 ms woke frames late more often than 1.5 ms (the host takes a vCPU that has run
// for long), and 0.5 or 1 ms more often too (more sleeps ran past the spin).
constexpr double kSpinBeforeSlot = 0.0015;
}  // namespace

FramePacer::FramePacer(double frameSeconds)
    : frequency_(static_cast<double>(SDL_GetPerformanceFrequency())),
      frameTicks_(static_cast<Uint64>(frequency_ * frameSeconds)),
      deadline_(SDL_GetPerformanceCounter()) {}

FramePacer::Wait FramePacer::WaitForNextSlot(bool presented) {
    // A frame that woke a little late keeps the grid, so the next one makes up for it and the
    // frames do not drift; one a whole slot behind (or waiting for vsync) starts the grid anew.
    deadline_ += frameTicks_;
    Uint64 t = SDL_GetPerformanceCounter();
    if (t >= deadline_ + frameTicks_ || !presented) deadline_ = t;
    Wait wait;
    wait.waited = t < deadline_;
    while (t < deadline_) {
        const double left = static_cast<double>(deadline_ - t) / frequency_;
        if (left > kSpinBeforeSlot + 0.0005) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(static_cast<long long>((left - kSpinBeforeSlot) * 1e6)));
        }
        t = SDL_GetPerformanceCounter();
    }
    wait.late = static_cast<double>(t - deadline_) / frequency_;
    return wait;
}

}  // namespace pd
