#pragma once
#include <string>

namespace pd {

class Engine;
class Log;

// Watches a windowed run's scene changes: the longest frame from the one whose end loaded a
// scene through the new scene's first frames, when its pictures settle, is logged once that
// stretch is over. A frame over 16.7 ms there is a frame the player sees dropped.
class SceneChangeTiming {
public:
    static constexpr int kFramesAfter = 10;

    // work: seconds the frame took, from its start to its present.
    void AfterFrame(Engine& engine, double work);

private:
    std::string scene_;
    std::string change_;  // "MainMenu -> LoadingScene" while one is being watched
    int framesLeft_ = 0;
    double longest_ = 0;
};

}  // namespace pd
