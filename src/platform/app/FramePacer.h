#pragma once
#include <SDL.h>

namespace pd {

// Paces a windowed run's frames by the clock on a steady grid of slots. Some renderers claim
// vsync and do not wait (SDL's software one among them), so the frames cannot rely on the
// present to wait for them.
class FramePacer {
public:
    explicit FramePacer(double frameSeconds);

    struct Wait {
        double late = 0;      // seconds past the slot the wait ended (0 when on time)
        bool waited = false;  // false: the frame ran past its slot, or began the grid anew
    };
    // After a frame, waits for the next slot. presented: the frame showed something; one that
    // did not (the frame that loads the first scene) waits for no slot.
    Wait WaitForNextSlot(bool presented);

private:
    double frequency_;
    Uint64 frameTicks_;
    Uint64 deadline_;
};

}  // namespace pd
