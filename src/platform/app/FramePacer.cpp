#include "platform/app/FramePacer.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/app/QuitSignals.h"

namespace pd {

namespace {
// How long before a slot the wait stops sleeping and spins. A sleep may wake a millisecond
// late, and a frame that late is a visible hitch. Over ten minutes on a shared virtual machine,
// spinning 3 ms woke frames late more often than 1.5 ms (the host takes a vCPU that has run
// for long), and 0.5 or 1 ms more often too (more sleeps ran past the spin).
constexpr double kSpinBeforeSlot = 0.0015;
}  // namespace

FramePacer::FramePacer(double frameSeconds) : FramePacer(frameSeconds, Hooks{}) {}

FramePacer::FramePacer(double frameSeconds, Hooks hooks) : hooks_(std::move(hooks)) {
    if (!hooks_.now) {
        hooks_.now = [] { return SDL_GetPerformanceCounter(); };
        hooks_.frequency = SDL_GetPerformanceFrequency();
    }
    if (!hooks_.sleep) {
        hooks_.sleep = [](double seconds) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(static_cast<long long>(seconds * 1e6)));
        };
    }
    if (!hooks_.quitAsked) hooks_.quitAsked = [] { return QuitSignals::Received() != 0; };
    frequency_ = static_cast<double>(hooks_.frequency);
    frameTicks_ = static_cast<Uint64>(frequency_ * frameSeconds);
    deadline_ = hooks_.now();
}

FramePacer::Wait FramePacer::WaitForNextSlot(bool presented) {
    // A frame that woke a little late keeps the grid, so the next one makes up for it and the
    // frames do not drift; one a whole slot behind (or waiting for vsync) starts the grid anew,
    // and so does a clock that now reads more than a slot before the next one: it went back.
    deadline_ += frameTicks_;
    Uint64 t = hooks_.now();
    const bool behind = t >= deadline_ + frameTicks_;
    const bool steppedBack = t + frameTicks_ < deadline_;
    if (behind || steppedBack || !presented) deadline_ = t;
    Wait wait;
    wait.waited = t < deadline_;
    while (t < deadline_) {
        if (hooks_.quitAsked()) break;
        const double left = static_cast<double>(deadline_ - t) / frequency_;
        if (left > kSpinBeforeSlot + 0.0005) {
            const double frame = static_cast<double>(frameTicks_) / frequency_;
            hooks_.sleep(std::min(left - kSpinBeforeSlot, frame));
        }
        const Uint64 before = t;
        t = hooks_.now();
        if (t < before) {
            // The clock went back while this thread slept: this slot is skipped.
            deadline_ = t;
            break;
        }
    }
    wait.late = t > deadline_ ? static_cast<double>(t - deadline_) / frequency_ : 0;
    return wait;
}

}  // namespace pd
