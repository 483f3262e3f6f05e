#include "platform/app/SceneChangeTiming.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Engine.h"

namespace pd {

void SceneChangeTiming::AfterFrame(Engine& engine, double work) {
    const std::string& now = engine.GetScene().Name();
    if (now != scene_) {
        // The first scene of a run is its start, which has a figure of its own.
        if (!scene_.empty()) {
            change_ = scene_ + " -> " + now;
            framesLeft_ = kFramesAfter + 1;
            longest_ = 0;
        }
        scene_ = now;
    }
    if (framesLeft_ == 0) return;
    longest_ = std::max(longest_, work);
    if (--framesLeft_ > 0) return;
    char line[160];
    std::snprintf(line, sizeof line, "frame timing: scene change %s, longest frame %.2f ms",
                  change_.c_str(), longest_ * 1000.0);
    engine.GetLog().Info(line);
}

}  // namespace pd
