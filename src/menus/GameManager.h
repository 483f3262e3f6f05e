#pragma once

namespace pd {

class Engine;

// The process-wide pacing of full-screen ads on the loading screen. Not saved: every process
// starts again at 1, so its first loading screen counts 2 and asks for an interstitial.
class GameManager {
public:
    int addcount = 1;

    static GameManager& Instance();
    // Forgets the object, as a new process would; the next Instance() makes a fresh one.
    static void Reset();
    static void RegisterCounters(Engine& engine);
};

}  // namespace pd
