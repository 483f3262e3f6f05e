#pragma once
#include <string>
#include <vector>

#include "platform/app/Runtime.h"

namespace pd {

class Engine;
class Log;

// Watches a windowed run's scene changes: the longest frame from the one whose end loaded a
// scene through the new scene's first frames, when its pictures settle (frames that show the
// last scene again while the new one's art is made come on top), is logged once that
// stretch is over. A frame over 16.7 ms there is a frame the player sees dropped: those, and
// the longest and the loading frame itself, are logged phase by phase to say where the time
// went.
class SceneChangeTiming {
public:
    static constexpr int kFramesAfter = 10;
    static constexpr double kDropped = 1.0 / 60.0;

    // What the presenter spent of the frame: drawing the frame, and showing it.
    struct Shown {
        double draw = 0;
        double show = 0;
        bool held = false;  // the last scene's frame was shown again, the new one not ready
    };

    // work: seconds the frame took, from its start to its present.
    void AfterFrame(Engine& engine, double work, const FrameSplit& split, Shown shown);

private:
    struct Frame {
        int index = 0;  // 0: the frame that loaded the scene
        double work = 0;
        FrameSplit split;
        Shown shown;
        Scene::LoadTimes load;
    };
    static std::string Describe(const Frame& f);

    std::string scene_;
    std::string change_;  // "MainMenu -> LoadingScene" while one is being watched
    int framesLeft_ = 0;
    std::vector<Frame> frames_;
};

}  // namespace pd
