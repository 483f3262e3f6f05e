/*
 * Gathers timing figures for a windowed run and turns them into log text. Began stores how late
 * the coming frame starts, AfterFrame then books that frame, and Summary reports the totals. A gap
 * is the previous frame's length, so it is judged with the work kept from the previous call, while
 * lateness is judged with the current work. LongFrameLine uses none of this state.
 */
#include "platform/app/FrameTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Body.h"

namespace pd {

namespace {
constexpr double kFrameBudget = 1.0 / 60.0;
// Half a second at 60 frames a second.
constexpr uint64_t kSceneChangeFrames = 30;
constexpr float kMoving = 0.05f;  // units/s; slower than this a body counts as resting
}  // namespace

void FrameTiming::AfterFrame(Engine& engine, double gap, double work, bool shown) {
    ++frames_;
    // A load happens at the end of a frame, so this frame ran the old scene and drew the new.
    if (engine.GetScene().Name() != scene_) {
        scene_ = engine.GetScene().Name();
        sceneChangedAt_ = frames_;
    }
    // If frame 1 is the first drawn, countFrom_ becomes 3: frame 2's gap is still frame 1's
    // length.
    if (countFrom_ != 0 && frames_ >= countFrom_) {
        ++counted_;
        total_ += gap;
        longest_ = std::max(longest_, gap);
        longestWork_ = std::max(longestWork_, lastWork_);
        // The 0.1 ms margin absorbs clock jitter: a gap of 16.7 ms passes, one of 16.8 ms is slow.
        if (gap > kFrameBudget + 1e-4) {
            ++slow_;
            if (sceneChangedAt_ != 0 && frames_ <= sceneChangedAt_ + kSceneChangeFrames) {
                ++slowAtChange_;
            }
            if (lastWork_ > kFrameBudget + 1e-4) ++slowWork_;
        }
        // Begun 3 ms late with 14 ms of work, a frame ends at 17 ms and counts, though its work
        // alone fits.
        if (begunLate_ + work > kFrameBudget + 1e-4) ++pastSlot_;
    }
    begunLate_ = 0;
    // Must follow the tests above, which need the previous frame's work to match the gap.
    lastWork_ = work;
    // The first drawn frame's length comes with the next frame's gap.
    if (shown && countFrom_ == 0) countFrom_ = frames_ + 2;
    const float fraction = engine.Time().stepFraction;
    // Paused, nothing moves, and nothing should.
    const bool clockRuns = engine.Time().deltaTime > 0;
    bool still = false;
    engine.GetScene().ForEach<Body>([&](Body& body) {
        if (body.type != BodyType::Dynamic || !body.IsActiveAndEnabled()) return;
        const SceneObject& o = body.Object();
        // Left out of this frame's picture (see SceneObject::AwaitsFirstStep).
        if (engine.Time().timeScale > 0 && o.AwaitsFirstStep()) return;
        // Index in the high half, generation in the low, so an object reusing an index gets its
        // own entry.
        const uint64_t key = (static_cast<uint64_t>(o.Id().index) << 32) | o.Id().generation;
        const Vec3 drawn = o.DrawnPosition(fraction);
        Seen& seen = seen_[key];
        const Vec2 v = body.Velocity();
        const bool moving = std::hypot(v.x, v.y) > kMoving;
        // Only a place recorded on the frame just before is compared, so a body back from being
        // inactive is not held against an old one.
        if (clockRuns && moving && seen.frame + 1 == frames_ && seen.drawn.x == drawn.x &&
            seen.drawn.y == drawn.y) {
            still = true;
        }
        seen = {drawn, frames_};
    });
    // Counts once per frame, however many bodies stood still.
    if (still) ++stoodStill_;
    if (frames_ % 600 == 0) {
        // Drops bodies not recorded on this frame or the last, so the map does not keep growing as
        // objects come and go.
        std::erase_if(seen_, [&](const auto& kv) { return kv.second.frame + 1 < frames_; });
    }
}

// The work counters are running totals, so after minus before is this frame's share; objects are
// given as both values.
std::string LongFrameLine(uint64_t frame, double gameTime, double work, const FrameBreakdown& b,
                          const FrameWorkCounts& before, const FrameWorkCounts& after) {
    const FrameSplit& s = b.split;
    char line[400];
    std::snprintf(
        line, sizeof line,
        "frame timing: long frame %llu at %.2f s: work %.2f ms (events %.2f, input %.2f, physics "
        "%.2f in %llu steps, update %.2f, waiting %.2f, end %.2f, draw %.2f, show %.2f); texts "
        "rendered %d, pictures read %d, textures made %d, clips decoded %d, objects %zu -> %zu",
        static_cast<unsigned long long>(frame), gameTime, work * 1000.0, b.events * 1000.0,
        s.input * 1000.0, s.physics * 1000.0, static_cast<unsigned long long>(s.steps),
        s.update * 1000.0, s.waiting * 1000.0, s.end * 1000.0, b.draw * 1000.0, b.show * 1000.0,
        after.textRenders - before.textRenders, after.textureLoads - before.textureLoads,
        after.texturesMade - before.texturesMade, after.clipDecodes - before.clipDecodes,
        before.objects, after.objects);
    return line;
}

void FrameTiming::Began(double late, bool waited) {
    begunLate_ = late;
    // begunLate_ is already set here, so a frame that did not wait still counts towards pastSlot_.
    if (!waited || countFrom_ == 0 || !(late > 1e-4)) return;
    latest_ = std::max(latest_, late);
    // 0.3 ms late goes to the first bucket, 1 ms to the second, 3 ms to the third.
    ++(late <= 0.0005 ? lateSmall_ : late <= 0.002 ? lateMid_ : lateBig_);
}

std::string FrameTiming::Summary() const {
    // Divides by counted_, which leaves out the first frames, not by the frames_ printed beside
    // it; 0 when none counted.
    const double mean = counted_ > 0 ? total_ / static_cast<double>(counted_) : 0.0;
    char line[500];
    std::snprintf(
        line, sizeof line,
        "frame timing: %llu frames, mean %.2f ms, longest %.2f ms, %llu over 16.7 ms "
        "(%llu by the frame's own work, the rest woken late; %llu within half a second "
        "of a scene change), %llu ended past their slot, longest work %.2f ms, "
        "%llu with a moving body drawn in place; waits past the slot: %llu by up to "
        "0.5 ms, %llu by 0.5-2 ms, %llu by more (longest %.2f ms)",
        static_cast<unsigned long long>(frames_), mean * 1000.0, longest_ * 1000.0,
        static_cast<unsigned long long>(slow_), static_cast<unsigned long long>(slowWork_),
        static_cast<unsigned long long>(slowAtChange_), static_cast<unsigned long long>(pastSlot_),
        longestWork_ * 1000.0, static_cast<unsigned long long>(stoodStill_),
        static_cast<unsigned long long>(lateSmall_), static_cast<unsigned long long>(lateMid_),
        static_cast<unsigned long long>(lateBig_), latest_ * 1000.0);
    return line;
}

}  // namespace pd
