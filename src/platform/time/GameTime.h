#pragma once
#include <cstdint>

namespace pd {

// The game clock. Everything on game time (physics, delayed calls, routines, tweens) moves by
// the scaled frame time; input, UI and rendering go on at time scale 0.
struct GameTime {
    float timeScale = 1.f;
    float deltaTime = 0.f;          // scaled length of this frame
    float unscaledDeltaTime = 0.f;  // real length of this frame
    float fixedDeltaTime = 0.02f;   // the physics step, a setting
    double time = 0.0;              // scaled seconds since start
    double unscaledTime = 0.0;
    uint64_t frameCount = 0;
    uint64_t fixedStepCount = 0;
    // How far the clock has gone past the last physics step, in steps (0..1): drawing only.
    float stepFraction = 0.f;
};

}  // namespace pd
