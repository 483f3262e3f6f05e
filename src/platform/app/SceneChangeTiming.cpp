/*
 * Gathers one entry per frame from the frame in which the scene's name changed until enough frames
 * of the new scene were shown, then logs a summary and the frames worth explaining. AfterFrame has
 * to be called after each frame, as it finds a change by comparing names between calls.
 */
#include "platform/app/SceneChangeTiming.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Engine.h"

namespace pd {

void SceneChangeTiming::AfterFrame(Engine& engine, double work, const FrameSplit& split,
                                   Shown shown) {
    Scene& scene = engine.GetScene();
    const std::string& now = scene.Name();
    bool loaded = false;
    if (now != scene_) {
        // The first scene of a run is its start, which has a figure of its own.
        if (!scene_.empty()) {
            change_ = scene_ + " -> " + now;
            // The loading frame plus the kFramesAfter that follow: 11 in all. A further change
            // before they run out starts the stretch over, and the earlier one is not logged.
            framesLeft_ = kFramesAfter + 1;
            frames_.clear();
            loaded = true;
        }
        scene_ = now;
    }
    if (framesLeft_ == 0) return;
    Frame f{static_cast<int>(frames_.size()), work, split, shown, {}};
    // Only the loading frame carries teardown and build times; the others show zero.
    if (loaded) f.load = scene.LastLoadTimes();
    frames_.push_back(f);
    // Held frames show the old scene: the new one's first frames come after them.
    if (!shown.held) --framesLeft_;
    if (framesLeft_ > 0) return;
    // Never the end iterator: an entry was pushed just above.
    const auto longest =
        std::max_element(frames_.begin(), frames_.end(),
                         [](const Frame& a, const Frame& b) { return a.work < b.work; });
    const auto held = std::count_if(frames_.begin(), frames_.end(),
                                    [](const Frame& frame) { return frame.shown.held; });
    char line[200];
    std::snprintf(line, sizeof line,
                  "frame timing: scene change %s, longest frame %.2f ms, %d frames held",
                  change_.c_str(), longest->work * 1000.0, static_cast<int>(held));
    engine.GetLog().Info(line);
    for (const Frame& frame : frames_) {
        // Compared by address, so among frames of equal length only the first counts as the
        // longest.
        if (&frame == &*longest || frame.index == 0 || frame.work > kDropped) {
            engine.GetLog().Info("frame timing:   " + change_ + " " + Describe(frame));
        }
    }
}

std::string SceneChangeTiming::Describe(const Frame& f) {
    const FrameSplit& p = f.split;
    // Splits are kept in seconds; the log shows milliseconds.
    auto ms = [](double s) { return s * 1000.0; };
    char line[400];
    std::snprintf(line, sizeof line,
                  "frame %d: %.2f ms = input %.2f, physics %.2f, updates %.2f, waiting %.2f, "
                  "end of frame %.2f (teardown %.2f, build %.2f), draw %.2f, show %.2f%s",
                  f.index, ms(f.work), ms(p.input), ms(p.physics), ms(p.update), ms(p.waiting),
                  ms(p.end), ms(f.load.teardown), ms(f.load.build), ms(f.shown.draw),
                  ms(f.shown.show), f.shown.held ? " (held)" : "");
    return line;
}

}  // namespace pd
