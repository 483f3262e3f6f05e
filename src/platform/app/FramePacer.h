#pragma once
#include <SDL.h>

#include <functional>

namespace pd {

// Paces a windowed run's frames by the clock on a steady grid of slots. Some renderers claim
// vsync and do not wait (SDL's software one among them), so the frames cannot rely on the
// present to wait for them.
//
// The wait sleeps in slices of at most one frame and looks at the clock and the quit signals
// after each, so no clock step can hold the loop: a step back (a clock set, a suspended virtual
// machine, a faked clock) or forward starts the grid anew, and a signal ends the wait at once.
class FramePacer {
public:
    // The clock in ticks and how many a second, a sleep of some seconds, and whether a quit was
    // asked: SDL's counter, the thread's sleep and the quit signals unless a test steps its own.
    struct Hooks {
        std::function<Uint64()> now;
        Uint64 frequency = 0;
        std::function<void(double)> sleep;
        std::function<bool()> quitAsked;
    };
    explicit FramePacer(double frameSeconds);
    FramePacer(double frameSeconds, Hooks hooks);

    struct Wait {
        double late = 0;      // seconds past the slot the wait ended (0 when on time)
        bool waited = false;  // false: the frame ran past its slot, or began the grid anew
    };
    // After a frame, waits for the next slot. presented: the frame showed something; one that
    // did not (the frame that loads the first scene) waits for no slot.
    Wait WaitForNextSlot(bool presented);

private:
    Hooks hooks_;
    double frequency_;
    Uint64 frameTicks_;
    Uint64 deadline_;
};

}  // namespace pd
